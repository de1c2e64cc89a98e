// POSIX implementation of whole-file writing.
//
// write_file first lets the system open the path as given, so that it judges the links on the
// way as it does for every open (a link it refuses to follow is refused here too), then
// resolves the links itself (so that a dangling link still names the file to create, judged by
// the same rule) and checks that the target may be written. It then creates the temporary
// file with O_EXCL next to the target, with no more than the owner's bits of the target's
// permissions, gives it the target's owner, extended attributes (the access list among them),
// attribute flags and exact mode before any byte is written, fsyncs it, renames it over the
// target and finally fsyncs the folder. Where a rename would lose something, or cannot be
// done, it writes over the file in place instead: the room for the new text is reserved first
// and the old text kept, so that a failure halfway can put it back.
#include "files/files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "names_internal.hpp"

namespace files {
namespace {

IoError last_error() { return IoError{std::error_code(errno, std::generic_category())}; }
IoError error_of(int code) { return IoError{std::error_code(code, std::generic_category())}; }
IoError error_of(std::errc code) { return IoError{std::make_error_code(code)}; }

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

std::uint64_t nanoseconds(const timespec& time) {
  if (time.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(time.tv_sec) * 1000000000u + static_cast<std::uint64_t>(time.tv_nsec);
}

FileVersion version_of(const struct stat& st) {
  return FileVersion{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

// True when the system refuses to follow a link in a sticky folder that everyone may write,
// unless the link belongs to the follower or to the folder's owner (Linux's protected_symlinks).
bool links_are_protected() {
  std::ifstream setting("/proc/sys/fs/protected_symlinks");
  char value = '0';
  return setting.get(value) && value != '0';
}

// The system's rule for following the link `link` (whose metadata is `st`) when links are
// protected.
bool may_follow(const std::filesystem::path& link, const struct stat& st) {
  const std::filesystem::path parent = link.parent_path().empty() ? "." : link.parent_path();
  struct stat folder {};
  if (::stat(parent.c_str(), &folder) != 0) return true;
  if ((folder.st_mode & S_ISVTX) == 0 || (folder.st_mode & S_IWOTH) == 0) return true;
  return st.st_uid == ::geteuid() || st.st_uid == folder.st_uid;
}

// Follows symbolic links from `path` to the name of the file they finally point to, which need
// not exist; with `judge`, a link the system would not follow fails with EACCES.
base::Result<std::filesystem::path, IoError> follow_links(const std::filesystem::path& path, bool judge) {
  std::filesystem::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    if (judge && !may_follow(current, st)) return base::fail(error_of(EACCES));
    std::error_code ec;
    auto target = std::filesystem::read_symlink(current, ec);
    if (ec) return base::fail(IoError{ec});
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return base::fail(error_of(std::errc::too_many_symbolic_link_levels));
}

// The name of the file that `path` stands for once links are followed. The system opens the
// path as given first and so judges every link on the way; only when nothing is there (a
// missing file, or a link to a file still to be made) are the links judged here by its rule.
base::Result<std::filesystem::path, IoError> resolve_target(const std::string& path) {
#ifdef O_PATH
  constexpr int look_only = O_PATH;
#else
  constexpr int look_only = O_RDONLY | O_NONBLOCK | O_NOCTTY;
#endif
  for (int attempt = 0; attempt < 3; ++attempt) {
    int raw = ::open(path.c_str(), look_only | O_CLOEXEC);
    if (raw < 0) {
      if (errno != ENOENT) return base::fail(last_error());
      return follow_links(path, links_are_protected());
    }
    Fd opened(raw);
    struct stat seen {};
    if (::fstat(opened.get(), &seen) != 0) return base::fail(last_error());
    auto resolved = follow_links(path, false);
    if (!resolved) return resolved;
    struct stat named {};
    if (::stat(resolved->c_str(), &named) == 0 && named.st_dev == seen.st_dev && named.st_ino == seen.st_ino)
      return resolved;
    // A link changed between the open and the reading of the links: look again.
  }
  return base::fail(error_of(std::errc::resource_unavailable_try_again));
}

std::string temporary_name(const std::filesystem::path& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  auto ticks = static_cast<unsigned long long>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  std::string suffix = ".tmp";
  for (unsigned long long part : {static_cast<unsigned long long>(::getpid()),
                                  static_cast<unsigned long long>(counter++), ticks % 1000000,
                                  static_cast<unsigned long long>(attempt)}) {
    suffix += '-';
    suffix += std::to_string(part);
  }
  const std::string name = target.filename().string();
  return (target.parent_path() / detail::name_beside<char>(name, suffix)).string();
}

base::Result<void, IoError> write_all(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(last_error());
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    offset += static_cast<off_t>(n);
  }
  return {};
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

// The first `size` bytes of the open file, or none when it cannot be read.
std::optional<std::string> read_at_start(int fd, size_t size) {
  std::string bytes(size, '\0');
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd, bytes.data() + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<size_t>(n);
  }
  return bytes;
}

// True when the file at `target` is no longer what `seen` says.
bool changed_since(const std::string& target, const std::optional<FileVersion>& seen) {
  struct stat now {};
  if (::stat(target.c_str(), &now) != 0) return seen.has_value();
  return !seen || version_of(now) != *seen;
}

// Writes over the file itself: the same inode, so its owner, permissions, attributes and other
// names stay. The room for the new text is reserved before the first byte changes, so a full
// disk or a file-size limit fails with the file whole; should a write fail later all the same,
// the old text (when the file can be read) is put back. Only a kill halfway leaves it cut.
base::Result<void, IoError> write_in_place(const std::string& target, std::string_view bytes,
                                           const std::optional<FileVersion>* seen) {
  int raw = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (raw < 0 && (errno == EACCES || errno == EISDIR || errno == EPERM))
    raw = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (raw < 0) return base::fail(last_error());
  Fd fd(raw);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return base::fail(last_error());
  if (seen && (!*seen || version_of(st) != **seen)) return base::fail(IoError{changed_meanwhile()});
  // A device or pipe only takes the bytes.
  if (!S_ISREG(st.st_mode)) {
    if (auto written = write_all(fd.get(), bytes); !written) return written;
    if (::close(fd.release()) != 0) return base::fail(last_error());
    return {};
  }
  const auto old_size = static_cast<size_t>(st.st_size);
  if (bytes.size() > old_size) {
    const int reserved = ::posix_fallocate(fd.get(), 0, static_cast<off_t>(bytes.size()));
    // A file system that cannot reserve (and that the C library could not stand in for) is
    // written without: the old text below still guards it.
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
      struct stat after {};
      if (::fstat(fd.get(), &after) == 0 && after.st_size != st.st_size) (void)::ftruncate(fd.get(), st.st_size);
      return base::fail(error_of(reserved));
    }
  }
  const std::optional<std::string> old = read_at_start(fd.get(), old_size);
  auto put_back = [&](IoError error) -> base::Result<void, IoError> {
    if (old) {
      (void)write_all(fd.get(), *old, 0);
      (void)::ftruncate(fd.get(), static_cast<off_t>(old_size));
      (void)::fsync(fd.get());
    }
    return base::fail(error);
  };
  if (auto written = write_all(fd.get(), bytes, 0); !written) return put_back(written.error());
  if (bytes.size() < old_size && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0)
    return put_back(last_error());
  if (::fsync(fd.get()) != 0) return put_back(last_error());
  if (::close(fd.release()) != 0) return base::fail(last_error());
  return {};
}

#ifdef __linux__
// The attribute flags that a new file can take over from the one it replaces (chattr's d, A,
// S, s, u, c, m and C); immutable and append-only files are never replaced at all.
constexpr int copied_flags = FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL | FS_SECRM_FL | FS_UNRM_FL |
                             FS_COMPR_FL | FS_NOCOMP_FL | FS_NOCOW_FL;

constexpr const char* access_list = "system.posix_acl_access";

struct Attribute {
  bool readable = false;  // false when the system refused to give the value
  bool present = false;
  std::string value;
};

Attribute read_attribute(int fd, const char* name) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
    if (size < 0) return Attribute{errno == ENODATA, false, {}};
    std::string value(static_cast<size_t>(size), '\0');
    ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      return Attribute{true, true, std::move(value)};
    }
    if (errno != ERANGE) break;  // grew meanwhile: ask for its size again
  }
  return Attribute{};
}

// The names of the extended attributes of the open file, each ended by a NUL; none when they
// cannot be listed. A file system without them lists nothing.
std::optional<std::string> attribute_names(int fd) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? std::optional<std::string>(std::string()) : std::nullopt;
    std::string names(static_cast<size_t>(size), '\0');
    ssize_t got = ::flistxattr(fd, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<size_t>(got));
      return names;
    }
    if (errno != ERANGE) break;
  }
  return std::nullopt;
}

// Gives the file open as `to` what the file open as `from` has beyond its owner and mode: its
// extended attributes, the POSIX access list among them (one that `to` inherited from its
// folder and `from` lacks is taken away, since it could grant more), and its attribute flags.
// False when one cannot be given, so that the caller keeps them by writing in place.
bool copy_attributes(int from, int to) {
  const std::optional<std::string> names = attribute_names(from);
  if (!names) return false;
  bool has_access_list = false;
  for (size_t at = 0; at < names->size();) {
    const std::string name = names->c_str() + at;
    at += name.size() + 1;
    if (name == access_list) has_access_list = true;
    const Attribute value = read_attribute(from, name.c_str());
    if (!value.readable) return false;
    if (!value.present) continue;  // removed meanwhile
    const Attribute current = read_attribute(to, name.c_str());
    if (current.present && current.value == value.value) continue;
    if (::fsetxattr(to, name.c_str(), value.value.data(), value.value.size(), 0) != 0) return false;
  }
  if (!has_access_list && read_attribute(to, access_list).present && ::fremovexattr(to, access_list) != 0)
    return false;

  int flags = 0;
  if (::ioctl(from, FS_IOC_GETFLAGS, &flags) != 0) {
    return errno == ENOTTY || errno == ENOTSUP || errno == EINVAL || errno == ENOSYS;
  }
  const int wanted = flags & copied_flags;
  if (wanted == 0) return true;
  int made = 0;
  if (::ioctl(to, FS_IOC_GETFLAGS, &made) != 0) return false;
  if ((made & copied_flags) == wanted) return true;
  int next = (made & ~copied_flags) | wanted;
  return ::ioctl(to, FS_IOC_SETFLAGS, &next) == 0;
}
#else
bool copy_attributes(int, int) { return true; }
#endif

// Puts the temporary file in the target's place; when the target was missing and must still
// be, without replacing one that another writer made meanwhile.
int put_in_place(const std::string& temp, const std::string& target, bool must_be_new) {
#ifdef RENAME_NOREPLACE
  if (must_be_new) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno == EEXIST ? -1 : errno;
  }
#else
  (void)must_be_new;
#endif
  return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

base::Result<void, IoError> write_target(const std::string& path, std::string_view bytes, NewFile new_file,
                                         const std::optional<FileVersion>* seen) {
  auto resolved = resolve_target(path);
  if (!resolved) return base::fail(resolved.error());
  const std::string target = resolved->string();

  struct stat original {};
  const bool exists = ::stat(target.c_str(), &original) == 0;
  if (!exists && errno != ENOENT) return base::fail(last_error());
  if (seen && (exists ? !*seen || version_of(original) != **seen : seen->has_value()))
    return base::fail(IoError{changed_meanwhile()});
  if (exists) {
    if (S_ISDIR(original.st_mode)) return base::fail(error_of(std::errc::is_a_directory));
    // The file's own write protection counts, as the folder's would for a rename.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return base::fail(last_error());
    // A rename would leave the other names of the file (or a device) with the old content.
    if (!S_ISREG(original.st_mode) || original.st_nlink > 1) return write_in_place(target, bytes, seen);
  }

  // Until the target's owner and access list are in place, only the owner may open it.
  const mode_t mode = exists ? (original.st_mode & 0700) : (new_file == NewFile::OwnerOnly ? 0600 : 0666);
  std::string temp;
  int raw = -1;
  for (unsigned attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = temporary_name(*resolved, attempt);
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (raw >= 0 || errno == EEXIST) continue;
    // A folder the user may not write: the file itself may still be written.
    if (exists && (errno == EACCES || errno == EPERM || errno == EROFS)) return write_in_place(target, bytes, seen);
    return base::fail(last_error());
  }
  if (raw < 0) return base::fail(error_of(std::errc::file_exists));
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
    // The owner and group first (a change of owner clears the set-id bits), then what the
    // target has beyond them, then the exact bits, which now agree with its access list.
    if ((made.st_uid != original.st_uid || made.st_gid != original.st_gid) &&
        ::fchown(fd.get(), original.st_uid, original.st_gid) != 0) {
      discard();
      return write_in_place(target, bytes, seen);
    }
    int from = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (from < 0) from = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    Fd source(from);
    if (from < 0 || !copy_attributes(source.get(), fd.get())) {
      discard();
      return write_in_place(target, bytes, seen);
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
  if (seen && changed_since(target, *seen)) {
    ::unlink(temp.c_str());
    return base::fail(IoError{changed_meanwhile()});
  }
  if (const int failed = put_in_place(temp, target, seen && !exists); failed != 0) {
    ::unlink(temp.c_str());
    if (failed < 0) return base::fail(IoError{changed_meanwhile()});
    // A file mounted on its own, or a folder that lets the user add names but not replace this one.
    if (exists && (failed == EBUSY || failed == EACCES || failed == EPERM)) return write_in_place(target, bytes, seen);
    return base::fail(error_of(failed));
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

}  // namespace

base::Result<void, IoError> write_file(const std::string& path, std::string_view bytes, NewFile new_file) {
  return write_target(path, bytes, new_file, nullptr);
}

base::Result<void, IoError> write_file_unchanged(const std::string& path, std::string_view bytes,
                                                 NewFile new_file, const std::optional<FileVersion>& seen) {
  return write_target(path, bytes, new_file, &seen);
}

base::Result<std::optional<FileVersion>, IoError> file_version(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::optional<FileVersion>();
    return base::fail(last_error());
  }
  return std::optional<FileVersion>(version_of(st));
}

void FileLock::release() noexcept {
  if (handle_ != no_handle) ::close(static_cast<int>(handle_));
  handle_ = no_handle;
}

base::Result<FileLock, IoError> lock_file(const std::string& path, LockMode mode) {
  auto resolved = resolve_target(path);
  if (!resolved) return base::fail(resolved.error());
  const std::filesystem::path parent = resolved->parent_path().empty() ? "." : resolved->parent_path();
  for (;;) {
    // The folder stays when the file is replaced, and a lock on it leaves nothing behind. A
    // folder still to be made is stood for by the nearest one above it that is there.
    std::filesystem::path folder = parent;
    int raw = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (raw < 0 && errno == ENOENT && folder.has_relative_path() && folder != ".") {
      folder = folder.parent_path().empty() ? "." : folder.parent_path();
      raw = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (raw < 0 && folder == parent && (errno == EACCES || errno == EPERM)) {
      // A folder the user may not list is one where no temporary file can be made either:
      // the file is written in place and can hold the lock itself. Where it cannot be
      // opened, its reading fails with the reason.
      raw = ::open(resolved->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
      if (raw < 0) raw = ::open(resolved->c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
      if (raw < 0) return FileLock();
    }
    if (raw < 0) return base::fail(last_error());
    Fd fd(raw);
    while (::flock(fd.get(), mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) != 0) {
      if (errno != EINTR) return base::fail(last_error());
    }
    // The folder may have been made while this waited: then its own lock is the one to hold.
    struct stat made {};
    if (folder != parent && ::stat(parent.c_str(), &made) == 0) continue;
    return FileLock(fd.release());
  }
}

}  // namespace files
