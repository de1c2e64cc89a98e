// What the POSIX-only tests need from the system: access lists, extended attributes and
// attribute flags of files, a small file system that fills up, and the kernel's link rule.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// One entry of a POSIX access list: who (the tag of the list, e.g. user or mask) and what.
struct AccessEntry {
  enum Tag : unsigned short { Owner = 0x01, User = 0x02, OwningGroup = 0x04, Group = 0x08, Mask = 0x10, Others = 0x20 };
  Tag tag;
  unsigned short permissions;  // 4 read, 2 write, 1 execute
  unsigned id = ~0u;           // the user or group of a User or Group entry
};

// The value of the attribute system.posix_acl_access (or _default) that holds `entries`.
std::string access_list(const std::vector<AccessEntry>& entries);

// The value of the extended attribute `name` of `path` (a link itself is not followed), or none.
std::optional<std::string> attribute(const std::filesystem::path& path, const std::string& name);
// Sets it; false when the system refuses (a file system without them, a name not allowed).
bool set_attribute(const std::filesystem::path& path, const std::string& name, const std::string& value);

// The attribute flags of a file (those of chattr), or none where the file system has none.
std::optional<int> attribute_flags(const std::filesystem::path& path);
bool set_attribute_flags(const std::filesystem::path& path, int flags);
// The flags of chattr +d and +A.
int no_dump_flag();
int no_access_time_flag();

// A file system of `kib` KiB mounted on a fresh folder for the life of the object, where the
// system allows it (root, a kernel that lets this process mount); else `why_not` says why.
class SmallDisk {
 public:
  explicit SmallDisk(unsigned kib);
  SmallDisk(const SmallDisk&) = delete;  // owns a mount
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk();
  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  const std::filesystem::path& path() const { return path_; }
  // Fills the disk with a file until at most `left` bytes are free.
  void fill(std::size_t left) const;

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string why_not_;
};

// Why a test cannot plant, in a sticky folder that everyone may write, a link of another user
// that the kernel refuses to follow (fs.protected_symlinks off, or not root to plant it);
// nothing when it can.
std::optional<std::string> why_protected_links_cannot_be_planted();

}  // namespace test_support
