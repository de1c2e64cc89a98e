// One record of the log output, read on its own.
#pragma once

#include <string_view>

#include "git-graph/graph.hpp"

namespace git_graph {

// One log line (fields separated by 0x1F) as a commit; missing or bad fields become empty or 0.
Commit parse_log_record(std::string_view line);

}  // namespace git_graph
