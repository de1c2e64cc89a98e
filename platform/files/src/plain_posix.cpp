// POSIX implementation of the bounded read and the stamp. The read is one open (refusing a link
// at the path when asked, never blocking on a pipe), fstat of what was opened, and reads of
// the size seen: once that many bytes have come the read stops, without a further read() to
// meet the end of the file, so a file that grows meanwhile is read as it was when opened. Only
// a file that reports no size (some virtual files) is read on to its end, within the limit.
// The stamp is one stat call.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/close_range.h>
#include <sys/syscall.h>
#endif

#include <cerrno>

#include "files/files.hpp"

namespace files {

std::optional<std::size_t> read_plain_file_into(const std::filesystem::path& path, std::uintmax_t limit,
                                                Links links, std::string& buffer, HeadCheck head) {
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
  const auto size = static_cast<std::size_t>(st.st_size);
  // With a head to look at, the reads first stop where it ends.
  std::size_t stop = head.refuses != nullptr && size > head.bytes ? head.bytes : size;
  if (buffer.size() < (size == 0 ? 1 : stop)) buffer.resize(size == 0 ? 1 : stop);
  std::size_t got = 0;
  while (size == 0 || got < size) {
    if (size != 0 && got == stop) {
      if (head.refuses(std::string_view(buffer.data(), got))) return std::nullopt;
      head.refuses = nullptr;
      stop = size;
      if (buffer.size() < size) buffer.resize(size);
    }
    ssize_t n = ::read(fd, buffer.data() + got, (size == 0 ? buffer.size() : stop) - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got > limit) return std::nullopt;
    if (size == 0 && got == buffer.size()) buffer.resize(got + 64 * 1024);
  }
  // The whole file was its head: a small one, one that reports no size, or one cut short.
  if (head.refuses != nullptr && head.refuses(std::string_view(buffer.data(), got))) return std::nullopt;
  return got;
}

bool is_link(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  return entry.is_symlink(ec) || ec;
}

void use_own_descriptor_table() {
  // ThreadSanitizer tells descriptors apart by number across the process: the same number in
  // two tables would read to it as one descriptor shared without a lock.
#if defined(__linux__) && defined(SYS_close_range) && defined(CLOSE_RANGE_UNSHARE) && !defined(__SANITIZE_THREAD__)
  // One step: the table is copied for this thread and, in the copy, every descriptor above
  // standard error closed, so no copy of another thread's descriptor outlives the call.
  (void)::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_UNSHARE);
#endif
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (st.st_mtim.tv_sec < 0) return std::nullopt;
  std::uint64_t ns = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                     static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
  return FileStamp{ns, static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace files
