// The git runner with further environment variables for the child, for queries that tune
// git's behaviour without changing its output.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "git-graph/git.hpp"

namespace git_graph::detail {

// run_git, with `env` added to the child's environment after GIT_TERMINAL_PROMPT=0.
GitResult<std::string> run_git_with_env(const std::filesystem::path& repo, const std::vector<std::string>& args,
                                        const std::vector<std::pair<std::string, std::string>>& env);

}  // namespace git_graph::detail
