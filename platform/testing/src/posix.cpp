#include "testing/posix.hpp"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace test_support {

std::string access_list(const std::vector<AccessEntry>& entries) {
  // The system's form: a version word, then one (tag, permissions, id) record per entry, in
  // the order of their tags and ids.
  std::vector<AccessEntry> sorted = entries;
  std::sort(sorted.begin(), sorted.end(), [](const AccessEntry& a, const AccessEntry& b) {
    return a.tag != b.tag ? a.tag < b.tag : a.id < b.id;
  });
  std::string value;
  auto put = [&](const void* bytes, std::size_t size) { value.append(static_cast<const char*>(bytes), size); };
  const std::uint32_t version = 2;
  put(&version, 4);
  for (const AccessEntry& entry : sorted) {
    const std::uint16_t tag = entry.tag;
    const std::uint16_t permissions = entry.permissions;
    const std::uint32_t id = entry.id;
    put(&tag, 2);
    put(&permissions, 2);
    put(&id, 4);
  }
  return value;
}

std::optional<std::string> attribute(const std::filesystem::path& path, const std::string& name) {
  ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
  if (size < 0) return std::nullopt;
  std::string value(static_cast<std::size_t>(size), '\0');
  size = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
  if (size < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(size));
  return value;
}

bool set_attribute(const std::filesystem::path& path, const std::string& name, const std::string& value) {
  return ::lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

std::optional<int> attribute_flags(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  int flags = 0;
  const bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(fd);
  if (!ok) return std::nullopt;
  return flags;
}

bool set_attribute_flags(const std::filesystem::path& path, int flags) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

int no_dump_flag() { return FS_NODUMP_FL; }
int no_access_time_flag() { return FS_NOATIME_FL; }

SmallDisk::SmallDisk(unsigned kib) {
  char folder[] = "/tmp/zentrio-disk-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    why_not_ = std::string("no folder for the mount: ") + std::strerror(errno);
    return;
  }
  path_ = folder;
  const std::string options = "size=" + std::to_string(kib) + "k";
  if (::mount("zentrio-test", folder, "tmpfs", 0, options.c_str()) != 0) {
    why_not_ = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
}

void SmallDisk::fill(std::size_t left) const {
  std::ofstream filler(path_ / ".filler", std::ios::binary);
  const std::string block(512, 'f');
  for (;;) {
    struct statvfs info {};
    if (::statvfs(path_.c_str(), &info) != 0) return;
    const auto free = static_cast<std::size_t>(info.f_bavail) * info.f_frsize;
    if (free <= left) return;
    filler.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), free - left)));
    filler.flush();
    if (!filler) return;
  }
}

std::optional<std::string> why_protected_links_cannot_be_planted() {
  std::ifstream setting("/proc/sys/fs/protected_symlinks");
  char value = '0';
  if (!setting.get(value) || value == '0') return "fs.protected_symlinks is off here";
  if (::geteuid() != 0) return "needs root to plant a link owned by another user";
  return std::nullopt;
}

}  // namespace test_support
