// Windows implementation: the system's preferred random generator through BCryptGenRandom.
#include "entropy/entropy.hpp"

#include <windows.h>
#include <bcrypt.h>

namespace entropy {

// One call fills the whole buffer, and its status alone decides between number and nothing.
std::optional<std::uint64_t> random_u64() {
  unsigned char bytes[8];
  // The null algorithm handle is valid only with this flag.
  if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof bytes,
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return std::nullopt;
  std::uint64_t value = 0;
  // bytes[7] is shifted up furthest, ending in bits 56 to 63.
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

std::uint64_t process_id() { return static_cast<std::uint64_t>(::GetCurrentProcessId()); }

}  // namespace entropy
