// POSIX implementation: eight bytes read from /dev/urandom, a read interrupted by a signal
// retried.
#include "entropy/entropy.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace entropy {

// Collects the bytes across as many reads as it takes, and yields a number only once all eight are
// in.
std::optional<std::uint64_t> random_u64() {
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  unsigned char bytes[8];
  std::size_t got = 0;
  bool ok = true;
  while (got < sizeof bytes) {
    ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
    if (n < 0 && errno == EINTR) continue;
    // Zero means end of file; taken as progress, it would loop forever.
    if (n <= 0) {
      ok = false;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  std::uint64_t value = 0;
  // Going from the last byte down leaves bytes[0] lowest: 01 02 and six zeros give 0x0201.
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

std::uint64_t process_id() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace entropy
