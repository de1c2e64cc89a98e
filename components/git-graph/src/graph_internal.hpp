// The log output read into commits: the whole of it, and one record on its own.
#pragma once

#include <string_view>
#include <vector>

#include "git-graph/graph.hpp"

namespace git_graph {

// Every non-blank line of the log output as a commit; never fails.
std::vector<Commit> parse_log_output(std::string_view text);

// One log line (fields separated by 0x1F) as a commit; missing or bad fields become empty or 0.
Commit parse_log_record(std::string_view line);

}  // namespace git_graph
