// The file list of a workspace folder, shared by lint, search and symbols: git's listing inside
// a work tree, the folder walk elsewhere.
#pragma once

#include <cstddef>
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

}  // namespace zentrio_cli
