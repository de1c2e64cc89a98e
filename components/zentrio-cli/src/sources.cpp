// The workspace file list of a folder: inside a git work tree, git's own listing of the folder
// (tracked and not-ignored untracked files); anywhere else, or when git cannot be run, the
// folder walk.
#include "sources.hpp"

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <system_error>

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

StagedSources collect_sources_staged(const std::string& folder) {
  using Listing = git_graph::GitResult<std::vector<std::string>>;
  // What both parts need to know: whether the folder is in a work tree (asked once, when the
  // first part needs it) and the untracked listing.
  struct GitState {
    std::filesystem::path folder;
    std::future<bool> in_work_tree;
    std::optional<bool> known;
    std::future<Listing> untracked;
    bool in_git() {
      if (!known) known = in_work_tree.get();
      return *known;
    }
  };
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
    // No thread to spare: the list in one piece. A future left without a thread is never
    // waited for.
    return {[folder](const NamePieces& take) {
              take(collect_sources(folder));
              return true;
            },
            [] { return std::optional<std::vector<std::string>>(std::vector<std::string>()); }};
  }
  StagedSources staged;
  staged.first = [state](const NamePieces& take) {
    // git is asked for the tracked files at once, beside the root question; its names are
    // handed on from the first piece that comes after the answer, which is quicker than git's
    // reading of the index.
    auto listed = git_graph::stream_tracked_files(state->folder, [&](std::vector<std::string>&& names) {
      if (state->in_git()) take(std::move(names));
    });
    if (!state->in_git()) {
      take(workspace_index::walk_folder_files(state->folder, walk_limit));
      return true;
    }
    return listed.has_value();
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
