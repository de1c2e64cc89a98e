// A temporary folder for tests: created fresh and empty, removed with everything in it when
// the test ends, with helpers that write files (parent folders made on the way) and read them.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#include "files/files.hpp"

namespace test_support {

class TempDir {
 public:
  // A new empty folder below the system's temporary folder, its path resolved (no links) so
  // that it compares equal to what tools such as git print. Throws when it cannot be made.
  TempDir() {
    static std::atomic<unsigned> counter{0};
    const auto base = std::filesystem::temp_directory_path();
    std::random_device random;
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
      const std::string name = "zentrio-test-" + std::to_string(random()) + "-" + std::to_string(counter++) + "-" +
                               std::to_string(ticks % 1000000);
      const auto candidate = base / name;
      if (std::filesystem::create_directory(candidate, ec)) {
        path_ = std::filesystem::canonical(candidate, ec);
        if (ec) path_ = candidate;
        return;
      }
    }
    throw std::filesystem::filesystem_error("cannot make a temporary folder", base, ec);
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
  // The folder's path as UTF-8 text, as the system displays it.
  std::string str() const { return files::path_text(path_); }
  // The full path of `name` (relative, "/" between folders) inside the folder, as UTF-8 text
  // with the system's own separators, as zentrio shows a path it joined from parts.
  std::string at(const std::string& name) const {
    return files::path_text((path_ / files::native_path(name)).make_preferred());
  }

  // Writes `bytes` to the file `name` (relative, "/" between folders), replacing any content;
  // returns its full path.
  std::filesystem::path write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / files::native_path(name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
  }

  // The whole content of the file `name`; "<missing>" when it cannot be read (absent, a
  // folder, no permission).
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / files::native_path(name), std::ios::binary);
    std::error_code ec;
    if (!in || std::filesystem::is_directory(path_ / files::native_path(name), ec)) return "<missing>";
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return "<missing>";
    return bytes;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
