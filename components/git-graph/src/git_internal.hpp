// The git runner that every query goes through, with further environment variables for the
// queries that tune git's behaviour without changing its output, and the branch listing.
#pragma once

#include <string>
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

}  // namespace git_graph::detail
