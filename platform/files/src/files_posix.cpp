// POSIX implementation of whole-file reading and writing.
//
// write_file resolves symbolic links itself (so that a dangling link still names the file to
// create) and checks that the target may be written. It then creates the temporary file with
// O_EXCL next to the target, with the target's permission bits (or the new file's) from the
// start, gives it the target's owner and exact mode before any byte is written, fsyncs it,
// renames it over the target and finally fsyncs the folder. Where a rename would lose
// something, or cannot be done, it writes over the file in place instead.
#include "files/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>

namespace files {
namespace {

IoError last_error() { return IoError{std::error_code(errno, std::generic_category())}; }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;  // owns a descriptor
  Fd& operator=(const Fd&) = delete;
  ~Fd() { if (fd_ >= 0) ::close(fd_); }
  int get() const { return fd_; }
  int release() { int fd = fd_; fd_ = -1; return fd; }

 private:
  int fd_;
};

// Follows symbolic links from `path` to the name of the file they finally point to.
base::Result<std::filesystem::path, IoError> resolve_links(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    auto status = std::filesystem::symlink_status(current, ec);
    if (ec || status.type() != std::filesystem::file_type::symlink) return current;
    auto target = std::filesystem::read_symlink(current, ec);
    if (ec) return base::fail(IoError{ec});
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return base::fail(IoError{std::make_error_code(std::errc::too_many_symbolic_link_levels)});
}

std::string temporary_name(const std::filesystem::path& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  auto ticks = static_cast<unsigned long long>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  std::string name = ".";
  name += target.filename().string();
  name += ".tmp";
  for (unsigned long long part : {static_cast<unsigned long long>(::getpid()),
                                  static_cast<unsigned long long>(counter++), ticks % 1000000,
                                  static_cast<unsigned long long>(attempt)}) {
    name += '-';
    name += std::to_string(part);
  }
  return (target.parent_path() / name).string();
}

base::Result<void, IoError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(last_error());
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// Writes over the file itself: the same inode, so its owner, permissions and other names stay.
// Not atomic: a failure halfway leaves the file cut short.
base::Result<void, IoError> write_in_place(const std::string& target, std::string_view bytes) {
  int raw = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (raw < 0) return base::fail(last_error());
  Fd fd(raw);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return base::fail(last_error());
  // A regular file is cut first; a device or pipe only takes the bytes.
  if (S_ISREG(st.st_mode) && ::ftruncate(fd.get(), 0) != 0) return base::fail(last_error());
  if (auto written = write_all(fd.get(), bytes); !written) return base::fail(written.error());
  if (S_ISREG(st.st_mode) && ::fsync(fd.get()) != 0) return base::fail(last_error());
  if (::close(fd.release()) != 0) return base::fail(last_error());
  return {};
}

}  // namespace

base::Result<std::string, IoError> read_file(const std::string& path) {
  int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (raw < 0) return base::fail(last_error());
  Fd fd(raw);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return base::fail(last_error());
  if (S_ISDIR(st.st_mode)) return base::fail(IoError{std::make_error_code(std::errc::is_a_directory)});
  std::string bytes;
  if (S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(last_error());
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

base::Result<void, IoError> write_file(const std::string& path, std::string_view bytes, NewFile new_file) {
  auto resolved = resolve_links(std::filesystem::path(path));
  if (!resolved) return base::fail(resolved.error());
  const std::string target = resolved->string();

  struct stat original {};
  const bool exists = ::stat(target.c_str(), &original) == 0;
  if (!exists && errno != ENOENT) return base::fail(last_error());
  if (exists) {
    if (S_ISDIR(original.st_mode)) return base::fail(IoError{std::make_error_code(std::errc::is_a_directory)});
    // The file's own write protection counts, as the folder's would for a rename.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return base::fail(last_error());
    // A rename would leave the other names of the file (or a device) with the old content.
    if (!S_ISREG(original.st_mode) || original.st_nlink > 1) return write_in_place(target, bytes);
  }

  const mode_t mode = exists ? (original.st_mode & 0777) : (new_file == NewFile::OwnerOnly ? 0600 : 0666);
  std::string temp;
  int raw = -1;
  for (unsigned attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = temporary_name(*resolved, attempt);
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (raw >= 0 || errno == EEXIST) continue;
    // A folder the user may not write: the file itself may still be written.
    if (exists && (errno == EACCES || errno == EPERM)) return write_in_place(target, bytes);
    return base::fail(last_error());
  }
  if (raw < 0) return base::fail(IoError{std::make_error_code(std::errc::file_exists)});
  Fd fd(raw);
  auto discard = [&] {
    ::close(fd.release());
    ::unlink(temp.c_str());
  };

  if (exists) {
    struct stat made {};
    if (::fstat(fd.get(), &made) != 0) {
      IoError error = last_error();
      discard();
      return base::fail(error);
    }
    // The owner and group first (a change of owner clears the set-id bits), then the exact bits.
    if ((made.st_uid != original.st_uid || made.st_gid != original.st_gid) &&
        ::fchown(fd.get(), original.st_uid, original.st_gid) != 0) {
      discard();
      return write_in_place(target, bytes);
    }
    if (::fchmod(fd.get(), original.st_mode & 07777) != 0) {
      IoError error = last_error();
      discard();
      return base::fail(error);
    }
  }
  if (auto written = write_all(fd.get(), bytes); !written) {
    discard();
    return base::fail(written.error());
  }
  if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
    IoError error = last_error();
    discard();
    return base::fail(error);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int rename_errno = errno;
    ::unlink(temp.c_str());
    // A file mounted on its own, or a folder that lets the user add names but not replace this one.
    if (exists && (rename_errno == EBUSY || rename_errno == EACCES || rename_errno == EPERM))
      return write_in_place(target, bytes);
    return base::fail(IoError{std::error_code(rename_errno, std::generic_category())});
  }
  // Make the rename itself durable; a folder that cannot be synced is not an error.
  std::string folder = resolved->parent_path().empty() ? "." : resolved->parent_path().string();
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace files
