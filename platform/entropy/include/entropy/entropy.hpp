// What seeds a generator from outside the program: random bits from the operating system
// and the id of the running process.
#pragma once

#include <cstdint>
#include <optional>

namespace entropy {

// Eight bytes from the system's random source (/dev/urandom on POSIX, BCryptGenRandom on
// Windows) as a little-endian number; nothing when the source cannot be read.
std::optional<std::uint64_t> random_u64();

// The id of the running process.
std::uint64_t process_id();

}  // namespace entropy
