// The workspace file list of a folder: inside a git work tree, git's own listing of the folder
// (tracked and not-ignored untracked files, one run of git, so one state of its index);
// anywhere else, or when git cannot be run, the folder walk.
//
// The staged form lets the search start before git has answered: the names are guessed ahead
// (from the index file, from git's faster listing of the tracked files alone, or from the
// walk itself) while git makes the listing, and the caller takes the listing as the answer.
#include "sources.hpp"

#include <algorithm>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "cli.hpp"
#include "doc-view/doc_kind.hpp"
#include "files/files.hpp"
#include "git-graph/git.hpp"
#include "workspace-index/walk.hpp"

namespace zentrio_cli {

namespace {

namespace fs = std::filesystem;

// Nothing when `native` is a folder that can be listed; else "{folder}: io: {reason}" (a file
// where the folder goes is "Not a directory").
std::optional<std::string> folder_failure(const std::string& folder, const fs::path& native) {
  auto listed = files::list_folder(native);
  if (!listed) return source_io_error_text(folder, listed.error().code);
  return std::nullopt;
}

// git's listing of a folder in a work tree, or "{folder}: {git's failure}".
base::Result<std::vector<std::string>> git_listing(const std::string& folder, const fs::path& native) {
  auto names = git_graph::list_files(native);
  if (!names) return base::fail(path_error_text(folder, names.error().to_string()));
  return std::move(*names);
}

}  // namespace

base::Result<std::vector<std::string>> collect_sources(const std::string& folder) {
  const auto native = files::native_path(folder);
  if (auto failure = folder_failure(folder, native)) return base::fail(std::move(*failure));
  // The root only tells whether git applies; the listing is asked of the folder itself so
  // that the names come relative to it.
  // Where git can find no repository, it is not asked: its answer is known to be a failure.
  if (git_graph::outside_any_work_tree(native) || !git_graph::git_toplevel(native)) {
    return workspace_index::walk_folder_files(native, walk_limit);
  }
  return git_listing(folder, native);
}

namespace {

// What the two steps of a staged list share: whether the folder is in a work tree (asked once,
// when first needed), git's listing, started at once, and the names the walk handed ahead.
struct GitState {
  std::string folder;
  fs::path native;
  std::future<bool> in_work_tree;
  std::optional<bool> known;
  std::future<base::Result<std::vector<std::string>>> listing;
  std::optional<std::vector<std::string>> walked;
  bool in_git() {
    if (!known) known = in_work_tree.get();
    return *known;
  }
};

// Hands the NUL-ended names of an index read ahead to `take` in pieces of a few thousand.
void hand_on_index_text(std::string_view text, const NamePieces& take) {
  constexpr std::size_t piece_size = 2048;
  std::vector<std::string> piece;
  while (!text.empty()) {
    const std::size_t end = text.find('\0');
    piece.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (piece.size() == piece_size) take(std::exchange(piece, {}));
  }
  if (!piece.empty()) take(std::move(piece));
}

void hand_on_ahead(GitState& state, const NamePieces& take) {
  // git's index file, read here, gives the tracked files before git has even started.
  if (auto read = git_graph::tracked_files_text_from_index(state.native)) {
    hand_on_index_text(*read, take);
    return;
  }
  if (state.in_git()) {
    // A failure here only means that nothing more is guessed: the listing tells.
    (void)git_graph::stream_tracked_files(state.native, take);
    return;
  }
  // Outside git the walk is the list: what it hands on is kept as the answer.
  std::vector<std::string> walked;
  workspace_index::walk_folder_files_in_pieces(state.native, walk_limit, [&](std::vector<std::string>&& piece) {
    walked.insert(walked.end(), piece.begin(), piece.end());
    take(std::move(piece));
  });
  state.walked = std::move(walked);
}

base::Result<std::vector<std::string>> staged_list(GitState& state) {
  if (state.in_git()) return state.listing.get();
  if (!state.walked) return workspace_index::walk_folder_files(state.native, walk_limit);
  auto names = std::move(*state.walked);
  // The pieces come in byte order but where the system's names turn into the same text.
  if (!std::is_sorted(names.begin(), names.end())) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
  }
  return names;
}

}  // namespace

StagedSources collect_sources_staged(const std::string& folder) {
  const auto native = files::native_path(folder);
  if (auto failure = folder_failure(folder, native)) {
    return {[](const NamePieces&) {},
            [failure = std::move(*failure)]() -> base::Result<std::vector<std::string>> { return base::fail(failure); }};
  }
  auto state = std::make_shared<GitState>();
  state->folder = folder;
  state->native = native;
  if (git_graph::outside_any_work_tree(native)) {
    // git would only say that it finds no repository: the walk starts at once.
    state->known = false;
    return {[state](const NamePieces& take) { hand_on_ahead(*state, take); }, [state] { return staged_list(*state); }};
  }
  try {
    state->listing = std::async(std::launch::async, [folder, native] { return git_listing(folder, native); });
    state->in_work_tree = std::async(std::launch::async, [native] { return git_graph::git_toplevel(native).has_value(); });
  } catch (const std::system_error&) {
    // No thread to spare: the list in one step (a listing already started is waited for as
    // the state goes).
    return {[](const NamePieces&) {}, [folder] { return collect_sources(folder); }};
  }
  return {[state](const NamePieces& take) { hand_on_ahead(*state, take); }, [state] { return staged_list(*state); }};
}

std::vector<std::string> collect_lint_sources(std::vector<std::string> names,
                                              const std::string& folder) {
  // Joined as the platform joins a folder and a name: a separator between them unless the
  // folder ends with one, and on Windows none after a bare drive ("Z:" and "a.prw" give
  // "Z:a.prw", the name in that drive's current folder); the "/" inside a name stays.
  std::vector<std::string> paths;
  const fs::path base = files::native_path(folder);
  for (std::string& name : names) {
    if (!doc_view::is_source_kind(doc_view::doc_kind(name))) continue;
    paths.push_back(files::path_text(base / files::native_path(name)));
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
