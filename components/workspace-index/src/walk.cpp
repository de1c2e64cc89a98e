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

// What one folder's listing gives: the relative paths of its files, the folders to enter, and
// both in the byte order of the paths below the folder (`order`: a file or a folder by index).
struct Listing {
  struct Place {
    bool folder;
    std::size_t index;
  };
  std::vector<std::string> files;
  std::vector<Folder> folders;
  std::vector<Place> order;
};

// Orders a folder's entries as their paths sort. Below one folder a file's path compares with
// every path inside a sibling folder as its name compares with the folder's name followed by
// "/" (a name holds no "/", and a file and a folder never share a name), so the entries sorted
// by those keys, each folder followed by its own contents in order, give the paths in byte
// order.
void order_entries(Listing& listing, std::size_t prefix) {
  std::vector<std::pair<std::string, Listing::Place>> keys;
  keys.reserve(listing.files.size() + listing.folders.size());
  for (std::size_t i = 0; i < listing.files.size(); ++i) {
    keys.push_back({listing.files[i].substr(prefix), {false, i}});
  }
  for (std::size_t i = 0; i < listing.folders.size(); ++i) {
    keys.push_back({listing.folders[i].relative.substr(prefix) + "/", {true, i}});
  }
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  listing.order.reserve(keys.size());
  for (const auto& key : keys) listing.order.push_back(key.second);
}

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
  order_entries(listing, folder.relative.empty() ? 0 : folder.relative.size() + 1);
  return listing;
}

}  // namespace

std::vector<std::string> walk_folder_files(const std::filesystem::path& root, std::size_t limit) {
  // One depth at a time: the folders found at one depth are listed together, on several
  // threads once there are enough of them (a workspace spreads its files over hundreds of
  // folders a few levels down). Each listing orders its own entries on the thread that made
  // it; the paths are then gathered depth first, which gives them in byte order without a
  // sort of the whole list.
  std::vector<std::vector<Listing>> levels;
  std::vector<std::vector<std::size_t>> first_child;  // per level, per listing: its first folder's listing below
  std::vector<Folder> level;
  level.push_back({root, std::string()});
  std::size_t count = 0;
  while (!level.empty()) {
    levels.push_back(par_map(level, list_folder));
    std::vector<Folder> next;
    std::vector<std::size_t> children;
    for (Listing& listing : levels.back()) {
      count += listing.files.size();
      children.push_back(next.size());
      next.insert(next.end(), std::make_move_iterator(listing.folders.begin()),
                  std::make_move_iterator(listing.folders.end()));
    }
    first_child.push_back(std::move(children));
    level = std::move(next);
  }

  std::vector<std::string> files;
  files.reserve(count);
  struct Visit {
    std::size_t depth, listing, place;
  };
  std::vector<Visit> stack{{0, 0, 0}};
  while (!stack.empty()) {
    Visit& at = stack.back();
    Listing& listing = levels[at.depth][at.listing];
    if (at.place == listing.order.size()) {
      stack.pop_back();
      continue;
    }
    const Listing::Place place = listing.order[at.place++];
    if (!place.folder) {
      files.push_back(std::move(listing.files[place.index]));
      continue;
    }
    stack.push_back({at.depth + 1, first_child[at.depth][at.listing] + place.index, 0});
  }
  // Names that are not valid UTF-8 may turn into the same text in two folders; only then is
  // the gathered order not yet the byte order.
  if (!std::is_sorted(files.begin(), files.end())) std::sort(files.begin(), files.end());
  if (files.size() > limit) files.resize(limit);
  return files;
}

}  // namespace workspace_index
