// Fresh server ids: a 64-bit state seeded from the clock, the process id and, where the system
// gives them, random bits, stepped 32 times by xorshift; each step gives one hexadecimal digit.
#include <chrono>
#include <cstdint>
#include <string>

#include "entropy/entropy.hpp"
#include "server_internal.hpp"
#include "tds/server.hpp"

namespace tds {

std::uint64_t server_id_seed() {
  using namespace std::chrono;
  auto since_epoch = system_clock::now().time_since_epoch();
  std::uint64_t state;
  if (since_epoch.count() < 0) {
    state = 0x9E3779B97F4A7C15ull;
  } else {
    auto secs = duration_cast<seconds>(since_epoch);
    auto nanos = duration_cast<nanoseconds>(since_epoch - secs);
    state = static_cast<std::uint64_t>(secs.count()) * 1000000000ull +
            static_cast<std::uint64_t>(nanos.count());
  }
  state ^= entropy::process_id() << 32;
  if (auto random = entropy::random_u64()) state ^= *random;
  return state;
}

std::string server_id_from_seed(std::uint64_t seed) {
  static constexpr char digits[] = "0123456789abcdef";
  std::uint64_t state = seed | 1;  // xorshift never leaves zero
  std::string id;
  id.reserve(32);
  for (int i = 0; i < 32; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    id += digits[state & 0xF];
    state ^= state << 17;
  }
  return id;
}

std::string new_server_id() { return server_id_from_seed(server_id_seed()); }

}  // namespace tds
