// One open (refusing a link at the path when asked, never blocking on a pipe), fstat of what
// was opened, and reads into a buffer of the size seen plus one byte, so that a file that grows
// meanwhile is noticed and the limit still holds.
#include "read_internal.hpp"

#ifdef _WIN32
#include <system_error>

#include "files/files.hpp"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace workspace_index {

std::optional<std::string> read_plain_file(const std::filesystem::path& path, std::uintmax_t limit, Links links) {
#ifdef _WIN32
  std::error_code ec;
  auto status = links == Links::Skip ? std::filesystem::symlink_status(path, ec) : std::filesystem::status(path, ec);
  if (ec || status.type() != std::filesystem::file_type::regular) return std::nullopt;
  auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > limit) return std::nullopt;
  auto bytes = files::read_file(path.string());
  if (!bytes || bytes->size() > limit) return std::nullopt;
  return std::move(*bytes);
#else
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  if (links == Links::Skip) flags |= O_NOFOLLOW;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(st.st_size) > limit) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t got = 0;
  while (true) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got > limit) return std::nullopt;
    if (got == bytes.size()) bytes.resize(got + 64 * 1024);
  }
  bytes.resize(got);
  return bytes;
#endif
}

}  // namespace workspace_index
