// The workspace file list of a folder: inside a git work tree, git's own listing of the folder
// (tracked and not-ignored untracked files); anywhere else, or when git cannot be run, the
// folder walk.
#include "sources.hpp"

#include <filesystem>
#include <future>
#include <memory>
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
  const auto native = files::native_path(folder);
  using Listing = git_graph::GitResult<std::vector<std::string>>;
  std::shared_ptr<std::future<Listing>> untracked;
  std::future<Listing> tracked;
  try {
    untracked = std::make_shared<std::future<Listing>>(
        std::async(std::launch::async, [native] { return git_graph::list_untracked_files(native); }));
    tracked = std::async(std::launch::async, [native] { return git_graph::list_tracked_files(native); });
  } catch (const std::system_error&) {
    // No thread to spare: the list in one piece.
    return {collect_sources(folder), [] { return std::optional<std::vector<std::string>>(std::vector<std::string>()); }};
  }
  if (!git_graph::git_toplevel(native)) {
    // Outside a work tree both listings fail at once; their futures wait for that here.
    return {workspace_index::walk_folder_files(native, walk_limit),
            [] { return std::optional<std::vector<std::string>>(std::vector<std::string>()); }};
  }
  auto first = tracked.get();
  const bool tracked_listed = first.has_value();
  StagedSources staged;
  if (tracked_listed) staged.first = std::move(*first);
  staged.rest = [untracked, tracked_listed]() -> std::optional<std::vector<std::string>> {
    auto rest = untracked->get();
    if (!tracked_listed || !rest) return std::nullopt;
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
