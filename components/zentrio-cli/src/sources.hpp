// The file list of a workspace folder, shared by lint, search and symbols: git's listing inside
// a work tree, the folder walk elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentrio_cli {

// The most names the folder walk hands on.
inline constexpr std::size_t walk_limit = 200000;

// The files of `folder`, relative to it with "/", sorted in byte order, without duplicates.
// Never fails: a failing git listing gives an empty list.
std::vector<std::string> collect_sources(const std::string& folder);

// The AdvPL/TLPP names of `names`, each joined to `folder`, in list order.
std::vector<std::string> collect_lint_sources(std::vector<std::string> names,
                                              const std::string& folder);

// Cuts a list of sources with these sizes into consecutive windows of at most `limit` bytes
// (a larger source alone in its own); returns the index just past each window's end.
std::vector<std::size_t> window_ends(const std::vector<std::uintmax_t>& sizes, std::uintmax_t limit);

}  // namespace zentrio_cli
