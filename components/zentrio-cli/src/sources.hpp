// The file list of a workspace folder, shared by lint, search and symbols: git's listing inside
// a work tree, the folder walk elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentrio_cli {

// The most names the folder walk hands on.
inline constexpr std::size_t walk_limit = 200000;

// The files of `folder`, relative to it with "/", sorted in byte order, without duplicates.
// Never fails: a failing git listing gives an empty list.
std::vector<std::string> collect_sources(const std::string& folder);

// Takes the names of a list piece by piece, in the list's order.
using NamePieces = std::function<void(std::vector<std::string>&&)>;

// How the first part of a staged list ended.
enum class FirstPart : std::uint8_t {
  Listed,  // the pieces handed on are the part
  Failed,  // a git listing failed: the whole list is empty, whatever pieces came before
  Wrong,   // the pieces were read ahead from git's index file and git's own listing differs:
           // the caller starts again from collect_sources
};

// The workspace file list of a folder in two parts, each in byte order without duplicates,
// whose merge is collect_sources' list: inside git the tracked files, which `first` hands to
// its argument piece by piece (read ahead from git's index file while git lists them, or as
// git lists them), and the untracked files that are not ignored, which `rest` waits for (git
// walks the whole work tree for them); elsewhere the folder walk in one piece, and nothing
// from `rest`. `first` is called before `rest`, on the same thread. `rest` gives nothing when
// its git listing failed: the whole list is then empty.
struct StagedSources {
  std::function<FirstPart(const NamePieces&)> first;
  std::function<std::optional<std::vector<std::string>>()> rest;
};

// collect_sources in two parts, so that the caller can start on the first: the untracked
// listing starts at once, beside the root question and the tracked listing.
StagedSources collect_sources_staged(const std::string& folder);

// The AdvPL/TLPP names of `names`, each joined to `folder`, in list order.
std::vector<std::string> collect_lint_sources(std::vector<std::string> names,
                                              const std::string& folder);

// Cuts a list of sources with these sizes into consecutive windows of at most `limit` bytes
// (a larger source alone in its own); returns the index just past each window's end.
std::vector<std::size_t> window_ends(const std::vector<std::uintmax_t>& sizes, std::uintmax_t limit);

}  // namespace zentrio_cli
