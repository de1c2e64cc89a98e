// The folder walk: level by level, the folders of one depth listed together (in parallel
// through par_map when there are many), without recursion or a depth limit. Each entry's type is
// taken from the listing itself (no link is followed), hidden names and the dependency and
// cache folders are skipped, and the relative "/" path of every file is built while walking.
// The whole tree is listed before the result is sorted and cut, so the names kept never depend
// on the order the folders were visited in.
#include "workspace-index/walk.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

#include "files/files.hpp"
#include "unicode/unicode.hpp"
#include "walk_internal.hpp"
#include "workspace-index/par_map.hpp"

namespace workspace_index {

namespace {

constexpr std::array<std::string_view, 4> skipped_folders{"node_modules", "__pycache__", "target",
                                                          "vendor"};

// A name's bytes as text, each ill-formed UTF-8 part replaced by U+FFFD.
std::string component_text(const std::filesystem::path& component) {
  return unicode::lossy_utf8(files::path_text(component));
}

}  // namespace

std::vector<std::string> path_components_text(const std::filesystem::path& relative) {
  std::vector<std::string> parts;
  for (const std::filesystem::path& component : relative) {
    parts.push_back(component_text(component));
  }
  return parts;
}

namespace {

struct Folder {
  std::filesystem::path path;
  std::string relative;  // "" for the root, else "a/b" with "/" between components
};

// What one folder's listing gives: the relative paths of its files and the folders to enter.
struct Listing {
  std::vector<std::string> files;
  std::vector<Folder> folders;
};

Listing list_folder(const Folder& folder) {
  namespace fs = std::filesystem;
  Listing listing;
  std::error_code ec;
  fs::directory_iterator it(folder.path, ec);
  if (ec) return listing;  // missing, not a folder or not readable: left out
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::string name = component_text(entry.path().filename());
    if (name.empty() || name[0] == '.') continue;
    // On POSIX the entry's own tests use the type the listing gave (no metadata query per
    // entry, unlike symlink_status); only a file system that reports no type costs an lstat.
    // Once a link (on Windows also a junction) is ruled out, is_directory cannot follow one.
    if (files::is_link(entry)) continue;
    std::error_code type_ec;
    const bool is_folder = entry.is_directory(type_ec);
    if (type_ec) continue;
    std::string relative = folder.relative.empty() ? name : folder.relative + "/" + name;
    if (is_folder) {
      if (std::find(skipped_folders.begin(), skipped_folders.end(), name) != skipped_folders.end()) continue;
      listing.folders.push_back({entry.path(), std::move(relative)});
      continue;
    }
    listing.files.push_back(std::move(relative));
  }
  return listing;
}

}  // namespace

std::vector<std::string> walk_folder_files(const std::filesystem::path& root, std::size_t limit) {
  // One depth at a time: the folders found at one depth are listed together, on several
  // threads once there are enough of them (a workspace spreads its files over hundreds of
  // folders a few levels down).
  std::vector<std::string> files;
  std::vector<Folder> level;
  level.push_back({root, std::string()});
  while (!level.empty()) {
    auto listings = par_map(level, list_folder);
    std::vector<Folder> next;
    for (Listing& listing : listings) {
      files.insert(files.end(), std::make_move_iterator(listing.files.begin()),
                   std::make_move_iterator(listing.files.end()));
      next.insert(next.end(), std::make_move_iterator(listing.folders.begin()),
                  std::make_move_iterator(listing.folders.end()));
    }
    level = std::move(next);
  }
  std::sort(files.begin(), files.end());
  if (files.size() > limit) files.resize(limit);
  return files;
}

}  // namespace workspace_index
