// Fresh server ids: a 64-bit state seeded from the clock, the process id and, where it exists,
// /dev/urandom, stepped 32 times by xorshift; each step gives one hexadecimal digit.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

#include "server_internal.hpp"
#include "tds/server.hpp"

namespace tds {
namespace {

// Eight bytes of /dev/urandom as a little-endian number, or nothing when it cannot be read.
bool read_urandom(std::uint64_t& value) {
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char bytes[8];
  size_t got = 0;
  bool ok = true;
  while (got < sizeof bytes) {
    ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (!ok) return false;
  value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return true;
}

}  // namespace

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
  state ^= static_cast<std::uint64_t>(::getpid()) << 32;
  std::uint64_t random = 0;
  if (read_urandom(random)) state ^= random;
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
