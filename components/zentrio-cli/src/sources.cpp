// The workspace file list of a folder: inside a git work tree, git's own listing of the folder
// (tracked and not-ignored untracked files); anywhere else, or when git cannot be run, the
// folder walk.
#include "sources.hpp"

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "doc-view/doc_kind.hpp"
#include "files/files.hpp"
#include "git-graph/git.hpp"
#include "workspace-index/walk.hpp"

namespace zentrio_cli {

std::vector<std::string> collect_sources(const std::string& folder) {
  // The root only tells whether git applies; the listing is asked of the folder itself so
  // that the names come relative to it.
  const auto native = files::native_path(folder);
  if (!git_graph::git_toplevel(native)) {
    return workspace_index::walk_folder_files(native, walk_limit);
  }
  auto names = git_graph::list_files(native);
  if (!names) return {};
  return std::move(*names);
}

namespace {

// What both parts of a staged list need to know: whether the folder is in a work tree (asked
// once, when first needed) and the untracked listing.
struct GitState {
  std::filesystem::path folder;
  std::future<bool> in_work_tree;
  std::optional<bool> known;
  std::future<git_graph::GitResult<std::vector<std::string>>> untracked;
  bool in_git() {
    if (!known) known = in_work_tree.get();
    return *known;
  }
};

// The first part as git lists the tracked files, handed on from the first piece that comes
// after the root question's answer; outside a work tree the folder walk.
FirstPart stream_tracked(GitState& state, const NamePieces& take) {
  auto listed = git_graph::stream_tracked_files(state.folder, [&](std::vector<std::string>&& names) {
    if (state.in_git()) take(std::move(names));
  });
  if (!state.in_git()) {
    workspace_index::walk_folder_files_in_pieces(state.folder, walk_limit, take);
    return FirstPart::Listed;
  }
  return listed ? FirstPart::Listed : FirstPart::Failed;
}

// The first part read ahead from the index file (`read`), handed on in pieces of a few
// thousand names while git lists the tracked files, then checked against git's listing.
FirstPart read_ahead(GitState& state, const std::string& read, const NamePieces& take) {
  std::future<git_graph::GitResult<std::string>> listed;
  try {
    listed = std::async(std::launch::async, [native = state.folder] { return git_graph::tracked_files_text(native); });
  } catch (const std::system_error&) {
    return stream_tracked(state, take);
  }
  constexpr std::size_t piece_size = 2048;
  std::vector<std::string> piece;
  std::string_view text = read;
  while (!text.empty()) {
    const std::size_t end = text.find('\0');
    piece.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (piece.size() == piece_size) take(std::exchange(piece, {}));
  }
  if (!piece.empty()) take(std::move(piece));
  auto truth = listed.get();
  if (!state.in_git()) {
    if (!read.empty()) return FirstPart::Wrong;
    workspace_index::walk_folder_files_in_pieces(state.folder, walk_limit, take);
    return FirstPart::Listed;
  }
  if (!truth) return FirstPart::Failed;
  return *truth == read ? FirstPart::Listed : FirstPart::Wrong;
}

}  // namespace

StagedSources collect_sources_staged(const std::string& folder) {
  auto state = std::make_shared<GitState>();
  state->folder = files::native_path(folder);
  try {
    state->untracked = std::async(std::launch::async, [native = state->folder] {
      return git_graph::list_untracked_files(native);
    });
    state->in_work_tree = std::async(std::launch::async, [native = state->folder] {
      return git_graph::git_toplevel(native).has_value();
    });
  } catch (const std::system_error&) {
    // No thread to spare: the list in one piece (an untracked listing already started is
    // waited for as the state goes).
    return {[folder](const NamePieces& take) {
              take(collect_sources(folder));
              return FirstPart::Listed;
            },
            [] { return std::optional<std::vector<std::string>>(std::vector<std::string>()); }};
  }
  StagedSources staged;
  staged.first = [state](const NamePieces& take) {
    // git's index file, read here, gives the tracked files before git has even started.
    if (auto read = git_graph::tracked_files_text_from_index(state->folder)) return read_ahead(*state, *read, take);
    return stream_tracked(*state, take);
  };
  staged.rest = [state]() -> std::optional<std::vector<std::string>> {
    auto rest = state->untracked.get();
    if (!state->in_git()) return std::vector<std::string>();
    if (!rest) return std::nullopt;
    return std::move(*rest);
  };
  return staged;
}

std::vector<std::string> collect_lint_sources(std::vector<std::string> names,
                                              const std::string& folder) {
  std::vector<std::string> paths;
  bool has_separator = !folder.empty() && (folder.back() == '/' ||
                                           folder.back() == std::filesystem::path::preferred_separator);
  for (std::string& name : names) {
    if (!doc_view::is_source_kind(doc_view::doc_kind(name))) continue;
    std::string path = folder;
    if (!folder.empty() && !has_separator) path += static_cast<char>(std::filesystem::path::preferred_separator);
    path += name;
    paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<std::size_t> window_ends(const std::vector<std::uintmax_t>& sizes, std::uintmax_t limit) {
  std::vector<std::size_t> ends;
  std::uintmax_t bytes = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (i > 0 && bytes + sizes[i] > limit) {
      ends.push_back(i);
      bytes = 0;
    }
    bytes += sizes[i];
  }
  if (!sizes.empty()) ends.push_back(sizes.size());
  return ends;
}

}  // namespace zentrio_cli
