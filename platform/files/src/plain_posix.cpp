// POSIX implementation of the bounded read and the stamp. The read is one open (refusing a link
// at the path when asked, never blocking on a pipe unless a pipe is welcome), fstat of what was
// opened, and reads of the size seen: once that many bytes have come the read stops, without a
// further read() to meet the end of the file, so a file that grows meanwhile is read as it was
// when opened. What reports no size (a pipe, a device, some virtual files) is read on to its
// end, within the limit. The stamp is one stat call.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/close_range.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "files/files.hpp"
#include "read_internal.hpp"

namespace files {

namespace {

IoError last_error() { return IoError{std::error_code(errno, std::generic_category())}; }

IoError refusal(ReadRefusal why) { return IoError{make_error_code(why)}; }

// Reads into `buffer` from byte `got` on until `size` bytes are there or the file ends; what
// reports no size (0: a pipe, a device, some virtual files) is read to its end, growing the
// buffer, within `limit`. The number of bytes then in the buffer.
base::Result<std::size_t, IoError> read_on(int fd, std::string& buffer, std::size_t got, std::size_t size,
                                           std::uintmax_t limit) {
  constexpr std::size_t step = 64 * 1024;
  if (buffer.size() < (size == 0 ? got + 1 : size)) buffer.resize(size == 0 ? got + 1 : size);
  while (size == 0 || got < size) {
    ssize_t n = ::read(fd, buffer.data() + got, (size == 0 ? buffer.size() : size) - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(last_error());
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got > limit) return base::fail(refusal(ReadRefusal::TooLarge));
    if (size == 0 && got == buffer.size()) buffer.resize(got + step);
  }
  return got;
}

std::optional<std::size_t> read_on_plain(int fd, std::string& buffer, std::size_t got, std::size_t size,
                                         std::uintmax_t limit) {
  auto read = read_on(fd, buffer, got, size, limit);
  if (!read) return std::nullopt;
  return *read;
}

// A descriptor opened for a bounded read, closed with it.
class Opened {
 public:
  explicit Opened(int fd) : fd_(fd) {}
  Opened(const Opened&) = delete;  // owns a descriptor
  Opened& operator=(const Opened&) = delete;
  ~Opened() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  std::size_t size = 0;  // what a plain file reports; 0 for anything else

 private:
  int fd_;
};

// Opens `path` for a bounded read and checks what it is: a folder, what `kinds` leaves out and
// a plain file over the limit are refused before any byte is read.
base::Result<std::unique_ptr<Opened>, IoError> open_bounded(const std::filesystem::path& path, std::uintmax_t limit,
                                                            Links links, FileKinds kinds) {
  int flags = O_RDONLY | O_CLOEXEC;
  // Opening a pipe waits for a writer; a file the command found itself must not make it wait.
  if (kinds == FileKinds::Plain) flags |= O_NONBLOCK;
  if (links == Links::Skip) flags |= O_NOFOLLOW;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return base::fail(last_error());
  auto opened = std::make_unique<Opened>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return base::fail(last_error());
  if (S_ISDIR(st.st_mode)) return base::fail(IoError{std::make_error_code(std::errc::is_a_directory)});
  const bool plain = S_ISREG(st.st_mode);
  if (!plain && kinds == FileKinds::Plain) return base::fail(refusal(ReadRefusal::NotPlain));
  if (plain && static_cast<std::uintmax_t>(st.st_size) > limit) return base::fail(refusal(ReadRefusal::TooLarge));
  opened->size = plain ? static_cast<std::size_t>(st.st_size) : 0;
  return opened;
}

}  // namespace

namespace detail {

base::Result<std::size_t, IoError> read_bounded(const std::filesystem::path& path, std::uintmax_t limit,
                                                Links links, FileKinds kinds, std::string& buffer) {
  auto opened = open_bounded(path, limit, links, kinds);
  if (!opened) return base::fail(opened.error());
  return read_on((*opened)->fd(), buffer, 0, (*opened)->size, limit);
}

}  // namespace detail

std::optional<std::size_t> read_plain_file_into(const std::filesystem::path& path, std::uintmax_t limit,
                                                Links links, std::string& buffer, const PieceCheck& check) {
  auto opened = open_bounded(path, limit, links, FileKinds::Plain);
  if (!opened) return std::nullopt;
  const int fd = (*opened)->fd();
  const std::size_t size = (*opened)->size;
  if (!check.look || size <= check.bytes) {
    // One piece, or none to look at: the file is read whole, then looked at.
    auto got = read_on_plain(fd, buffer, 0, size, limit);
    if (!got || (check.look && look_at_pieces(std::string_view(buffer.data(), *got), check) != PieceLook::Whole)) {
      return std::nullopt;
    }
    return got;
  }
  // The pieces take turns at the buffer's start, each behind the overlap the one before left,
  // as look_at_pieces cuts them.
  const std::size_t step = check.bytes > check.overlap ? check.bytes - check.overlap : 1;
  std::size_t at = 0;    // the file offset of the piece at the buffer's start
  std::size_t held = 0;  // how much of it came with the piece before
  while (true) {
    const std::size_t want = std::min(size, at + check.bytes) - at;
    auto got = read_on_plain(fd, buffer, held, want, limit);
    if (!got) return std::nullopt;
    const bool last = *got < want || at + *got == size;
    const PieceLook decided = check.look(std::string_view(buffer.data(), *got));
    if (decided == PieceLook::Skip || (decided == PieceLook::More && last)) return std::nullopt;
    if (decided == PieceLook::Whole) {
      if (at == 0) return last ? got : read_on_plain(fd, buffer, *got, size, limit);
      // The start of the file has left the buffer: it is read again.
      if (::lseek(fd, 0, SEEK_SET) != 0) return std::nullopt;
      return read_on_plain(fd, buffer, 0, size, limit);
    }
    std::memmove(buffer.data(), buffer.data() + step, *got - step);
    held = *got - step;
    at += step;
  }
}

base::Result<std::vector<FolderEntry>, IoError> list_folder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return base::fail(IoError{ec});
  std::vector<FolderEntry> entries;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    // The entry's own tests use the type the listing gave (no metadata query per entry, unlike
    // symlink_status); only a file system that reports no type costs an lstat. Once a link is
    // ruled out, is_directory cannot follow one.
    const fs::directory_entry& entry = *it;
    std::error_code type_ec;
    const bool link = entry.is_symlink(type_ec);
    if (type_ec) continue;
    const bool is_folder = !link && entry.is_directory(type_ec);
    if (type_ec) continue;
    entries.push_back({entry.path().filename(), link ? EntryKind::Link : is_folder ? EntryKind::Folder : EntryKind::File});
  }
  return entries;
}

bool is_folder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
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
