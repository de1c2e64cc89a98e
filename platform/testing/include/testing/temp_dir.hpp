// A temporary folder for tests: created fresh and empty, removed with everything in it when
// the test ends, with helpers that write files (parent folders made on the way) and read them.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace test_support {

class TempDir {
 public:
  // A new empty folder below the system's temporary folder, its path resolved (no links) so
  // that it compares equal to what tools such as git print. Throws when it cannot be made.
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zentrio-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::filesystem::filesystem_error("mkdtemp", pattern,
                                              std::error_code(errno, std::generic_category()));
    }
    std::error_code ec;
    path_ = std::filesystem::canonical(pattern, ec);
    if (ec) path_ = pattern;
  }
  TempDir(const TempDir&) = delete;  // owns the folder on disk
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    // A test may have closed a folder (the root included) to its owner; open it again so it
    // can be removed.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
      }
    }
    std::filesystem::remove_all(path_, ec);
  }

  const std::filesystem::path& path() const { return path_; }
  // The folder's path as text.
  std::string str() const { return path_.string(); }
  // The full path of `name` (relative, "/" between folders) inside the folder.
  std::string at(const std::string& name) const { return (path_ / name).string(); }

  // Writes `bytes` to the file `name` (relative, "/" between folders), replacing any content;
  // returns its full path.
  std::filesystem::path write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
  }

  // The whole content of the file `name`; "<missing>" when it cannot be read (absent, a
  // folder, no permission).
  std::string read(const std::string& name) const {
    int fd = ::open(at(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    std::string bytes;
    char buffer[65536];
    for (;;) {
      ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        ::close(fd);
        return "<missing>";
      }
      if (got == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
