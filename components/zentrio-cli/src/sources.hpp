// The file list of a workspace folder, shared by lint, search and symbols: git's listing inside
// a work tree, the folder walk elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace zentrio_cli {

// The most names the folder walk hands on.
inline constexpr std::size_t walk_limit = 200000;

// The files of `folder`, relative to it with "/", sorted in byte order, without duplicates;
// each name holds the bytes the system gave (print it through lossy_utf8). Fails with
// "{folder}: {reason}" when the folder is missing, is no folder or cannot be listed, or when
// git's listing fails inside a work tree.
base::Result<std::vector<std::string>> collect_sources(const std::string& folder);

// Takes the names of a list piece by piece, in the list's order.
using NamePieces = std::function<void(std::vector<std::string>&&)>;

// collect_sources in two steps, so that a caller can start on the files before the list is
// known. `ahead` hands to its argument, piece by piece in byte order, names that the list is
// likely to hold, as soon as they can be had: read from git's index file, else as git lists
// the tracked files, else (outside git) as the folder walk goes. `list` then gives the list
// itself, exactly collect_sources' answer: inside git one run of git's listing, started at
// once; the names handed ahead are only a guess at it. Call `ahead` once, then `list` once,
// on one thread.
struct StagedSources {
  std::function<void(const NamePieces&)> ahead;
  std::function<base::Result<std::vector<std::string>>()> list;
};

StagedSources collect_sources_staged(const std::string& folder);

// The AdvPL/TLPP names of `names`, each joined to `folder`, in list order.
std::vector<std::string> collect_lint_sources(std::vector<std::string> names,
                                              const std::string& folder);

// Cuts a list of sources with these sizes into consecutive windows of at most `limit` bytes
// (a larger source alone in its own); returns the index just past each window's end.
std::vector<std::size_t> window_ends(const std::vector<std::uintmax_t>& sizes, std::uintmax_t limit);

}  // namespace zentrio_cli
