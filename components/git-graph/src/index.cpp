// The tracked files read from the index file itself: the work tree and its git folder are
// found as git finds them on a plain set-up (the nearest folder up holding ".git", a folder or
// a "gitdir:" file), and the index's entries are read in the formats git writes (versions 2 to
// 4, object names of SHA-1 or SHA-256). Anything else gives nothing: a variable that moves the
// repository, the index or the work tree, a split or sparse index, or a file that does not
// read back exactly as such an index. This is only a head start; git's own listing is the
// answer, and callers check against it.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.hpp"
#include "git-graph/git.hpp"
#include "git_internal.hpp"
#include "process/process.hpp"

namespace git_graph {

namespace {

namespace fs = std::filesystem;

// An index is read only when smaller than this (1 GiB: tens of millions of entries).
constexpr std::uintmax_t max_index_size = std::uintmax_t{1} << 30;

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint16_t be16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Reads the name of a version 4 entry at `name_at` into `name`: the previous name without its
// last `cut` bytes (a variable-length number), then a NUL-ended suffix; no padding. Gives the
// offset after the NUL, or nothing when the bytes before `end` do not hold such a name.
std::optional<std::size_t> read_prefixed_name(std::string_view bytes, std::size_t name_at, std::size_t end,
                                              const std::string& previous, std::string& name) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t p = name_at;
  if (p >= end) return std::nullopt;
  unsigned char c = data[p++];
  std::uint64_t cut = c & 0x7F;
  while ((c & 0x80) != 0) {
    if (p >= end || cut > (UINT64_MAX >> 8)) return std::nullopt;
    c = data[p++];
    cut = ((cut + 1) << 7) | (c & 0x7F);
  }
  if (cut > previous.size()) return std::nullopt;
  const void* nul = std::memchr(data + p, 0, end - p);
  if (nul == nullptr) return std::nullopt;
  const std::size_t suffix_end = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - data);
  name.assign(previous, 0, previous.size() - static_cast<std::size_t>(cut));
  name.append(bytes.substr(p, suffix_end - p));
  return suffix_end + 1;
}

// Reads the name of a version 2 or 3 entry that starts at `at` into `name`: NUL-ended, then
// one to eight NULs in all pad the entry to a multiple of eight bytes. Gives the offset of the
// next entry, or nothing when the bytes before `end` do not hold such a name.
std::optional<std::size_t> read_padded_name(std::string_view bytes, std::size_t at, std::size_t name_at,
                                            std::size_t end, std::string& name) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const void* nul = std::memchr(data + name_at, 0, end - name_at);
  if (nul == nullptr) return std::nullopt;
  const std::size_t name_end = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - data);
  name.assign(bytes.substr(name_at, name_end - name_at));
  const std::size_t entry_end = at + ((name_at - at + name.size() + 8) & ~std::size_t{7});
  if (entry_end > end) return std::nullopt;
  for (std::size_t p = name_end; p < entry_end; ++p) {
    if (data[p] != 0) return std::nullopt;
  }
  return entry_end;
}

// True when the extensions from `at` to `end` are each a signature and a size that fit, and
// every signature starts with a capital letter. The others change how the entries read (a
// split index keeps most of them in another file, a sparse one holds folders in place of their
// files): none is read here.
bool only_optional_extensions(const unsigned char* data, std::size_t at, std::size_t end) {
  while (at < end) {
    if (end - at < 8) return false;
    if (data[at] < 'A' || data[at] > 'Z') return false;
    const std::uint32_t length = be32(data + at + 4);
    if (end - at - 8 < length) return false;
    at += 8 + length;
  }
  return true;
}

}  // namespace

namespace detail {

std::optional<std::string> index_entries_text(std::string_view bytes, std::size_t hash_size, std::string_view prefix) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  if (size < 12 + hash_size || std::memcmp(data, "DIRC", 4) != 0) return std::nullopt;
  const std::uint32_t version = be32(data + 4);
  if (version < 2 || version > 4) return std::nullopt;
  const std::uint32_t entries = be32(data + 8);
  const std::size_t end = size - hash_size;  // where the checksum starts
  const std::size_t fixed = 40 + hash_size + 2;  // the stat fields, the object name, the flags

  std::string listing;
  std::string name;      // the current entry's name
  std::string previous;  // the one before it
  std::size_t at = 12;
  for (std::uint32_t e = 0; e < entries; ++e) {
    if (end - at < fixed) return std::nullopt;
    const std::uint16_t flags = be16(data + at + 40 + hash_size);
    std::size_t name_at = at + fixed;
    const bool extended = (flags & 0x4000) != 0;
    if (extended) {
      if (version < 3 || end - name_at < 2) return std::nullopt;
      name_at += 2;
    }
    const std::size_t length_field = flags & 0x0FFF;
    auto next = version == 4 ? read_prefixed_name(bytes, name_at, end, previous, name)
                             : read_padded_name(bytes, at, name_at, end, name);
    if (!next) return std::nullopt;
    at = *next;
    if (name.empty() || (length_field < 0x0FFF && length_field != name.size()) ||
        (length_field == 0x0FFF && name.size() < 0x0FFF)) {
      return std::nullopt;
    }
    // git keeps the entries sorted by name (then stage): a file out of that order is not read.
    if (e > 0 && name < previous) return std::nullopt;
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
      listing.append(name, prefix.size());
      listing.push_back('\0');
    }
    previous.swap(name);
  }
  if (!only_optional_extensions(data, at, end)) return std::nullopt;
  return listing;
}

}  // namespace detail

namespace {

// What a ".git" entry says: there is none (discovery goes on up), it names a git folder, or it
// is something this reader leaves to git (a link, a file that is not a "gitdir:" line...).
struct DotGit {
  enum class Kind : std::uint8_t { None, Folder, Unknown } kind = Kind::None;
  fs::path folder;
};

// The git folder that a ".git" entry at `dot_git` names: the folder itself, or the one that a
// "gitdir: {path}" file points at (relative to the file's folder unless absolute).
DotGit git_folder(const fs::path& dot_git) {
  std::error_code ec;
  const auto status = fs::symlink_status(dot_git, ec);
  if (status.type() == fs::file_type::not_found) return {};
  if (ec) return {DotGit::Kind::Unknown, {}};
  if (fs::is_directory(status)) return {DotGit::Kind::Folder, dot_git};
  if (!fs::is_regular_file(status)) return {DotGit::Kind::Unknown, {}};
  auto text = files::read_plain_file(dot_git, 64 * 1024, files::Links::Skip);
  if (!text) return {DotGit::Kind::Unknown, {}};
  std::string_view line = *text;
  constexpr std::string_view tag = "gitdir: ";
  if (!line.starts_with(tag)) return {DotGit::Kind::Unknown, {}};
  line.remove_prefix(tag.size());
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.empty()) return {DotGit::Kind::Unknown, {}};
  fs::path target = files::native_path(line);
  return {DotGit::Kind::Folder, target.is_absolute() ? target : dot_git.parent_path() / target};
}

// The folders of GIT_CEILING_DIRECTORIES, which discovery never moves up into.
std::vector<fs::path> ceilings() {
  std::vector<fs::path> folders;
  auto value = process::environment_variable("GIT_CEILING_DIRECTORIES");
  if (!value) return folders;
  std::string_view rest = *value;
  while (!rest.empty()) {
    const std::size_t cut = rest.find(files::path_list_separator);
    std::string_view entry = rest.substr(0, cut);
    if (!entry.empty()) folders.push_back(files::native_path(entry).lexically_normal());
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return folders;
}

bool same_folder(const fs::path& a, const fs::path& b) {
  auto trimmed = [](fs::path p) {
    p = p.lexically_normal();
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p;
  };
  return trimmed(a) == trimmed(b);
}

}  // namespace

namespace {

// Variables that move the repository, the work tree or the index: only git reads those.
bool repository_moved() {
  for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_COMMON_DIR", "GIT_OBJECT_DIRECTORY"}) {
    if (process::environment_variable(name)) return true;
  }
  return false;
}

// What discovery from `start` (absolute, normal) finds going up: the nearest ".git" within the
// ceilings, and the folder holding it; kind None when there is none up to the root or a
// ceiling.
struct Discovery {
  DotGit found;
  fs::path top;
};

Discovery discover(const fs::path& start) {
  const auto limits = ceilings();
  fs::path top = start;
  if (!top.has_filename() && top.has_relative_path()) top = top.parent_path();
  while (true) {
    DotGit found = git_folder(top / ".git");
    if (found.kind != DotGit::Kind::None) return {std::move(found), top};
    const fs::path parent = top.parent_path();
    if (parent == top) return {};
    for (const auto& limit : limits) {
      if (same_folder(parent, limit)) return {};
    }
    top = parent;
  }
}

}  // namespace

bool outside_any_work_tree(const std::filesystem::path& folder) {
  if (repository_moved()) return false;
  std::error_code ec;
  const fs::path start = fs::absolute(folder, ec).lexically_normal();
  if (ec) return false;
  return discover(start).found.kind == DotGit::Kind::None;
}

std::optional<std::string> tracked_files_text_from_index(const std::filesystem::path& folder) {
  if (repository_moved()) return std::nullopt;
  std::error_code ec;
  const fs::path start = fs::absolute(folder, ec).lexically_normal();
  if (ec) return std::nullopt;
  const Discovery discovery = discover(start);
  if (discovery.found.kind != DotGit::Kind::Folder) return std::nullopt;
  const fs::path& top = discovery.top;
  const fs::path& git_dir = discovery.found.folder;
  // The folder's place in the work tree: "" at its root, else "a/b/".
  std::string prefix;
  for (const auto& part : start.lexically_relative(top)) {
    const std::string text = files::path_text(part);
    if (text.empty() || text == ".") continue;
    if (text == "..") return std::nullopt;
    prefix += text;
    prefix += '/';
  }
  auto bytes = files::read_plain_file(git_dir / "index", max_index_size, files::Links::Follow);
  if (!bytes) return std::nullopt;
  for (std::size_t hash_size : {std::size_t{20}, std::size_t{32}}) {
    if (auto listing = detail::index_entries_text(*bytes, hash_size, prefix)) {
      return std::move(*listing);
    }
  }
  return std::nullopt;
}

}  // namespace git_graph
