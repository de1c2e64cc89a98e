// The git runner that every query goes through, with further environment variables for the
// queries that tune git's behaviour without changing its output, and the branch listing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "git-graph/git.hpp"

namespace git_graph {

// Runs git with "-C", `repo` and `args`; git's standard output (lossy UTF-8, untrimmed) or the
// error: Io when git cannot start, NotARepository when git says so, Failed otherwise.
GitResult<std::string> run_git(const std::filesystem::path& repo, const std::vector<std::string>& args);

// The short names of the local branches, in git's order, trimmed, blank lines dropped.
GitResult<std::vector<std::string>> local_branches(const std::filesystem::path& repo);

}  // namespace git_graph

namespace git_graph::detail {

// run_git, with `env` added to the child's environment after GIT_TERMINAL_PROMPT=0.
GitResult<std::string> run_git_with_env(const std::filesystem::path& repo, const std::vector<std::string>& args,
                                        const std::vector<std::pair<std::string, std::string>>& env);

// The names of the entries of the index file held in `bytes`, each followed by a NUL, as git
// would list them from the folder `prefix` ("" for the root, else "a/b/"): those outside it
// left out, the prefix cut from the others. Nothing unless the file reads exactly as an index
// of versions 2 to 4 whose object names are `hash_size` bytes long: every entry well formed,
// its padding zero, the names in git's order, then only optional extensions (a capital
// letter first), ending where the trailing checksum begins.
std::optional<std::string> index_entries_text(std::string_view bytes, std::size_t hash_size, std::string_view prefix);

}  // namespace git_graph::detail
