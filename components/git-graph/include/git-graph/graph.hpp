// The commit log as records and its layout in graph lanes: which lane each commit sits in,
// which lanes end in it, pass it by, or carry its parents on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "git-graph/git.hpp"

namespace git_graph {

// One entry of the log, fields in the order of the log format.
struct Commit {
  std::string hash;
  std::vector<std::string> parents;  // first parent first; empty for a root commit
  std::string author;
  std::int64_t time = 0;             // author time, seconds since the epoch; 0 when unreadable
  std::vector<std::string> refs;     // branch, remote and "tag: x" names, in git's order
  std::string subject;
};

// The layout of one commit.
struct GraphRow {
  std::vector<std::size_t> converging;  // lanes that waited for this commit and end here
  std::vector<std::size_t> passing;     // lanes that wait for other commits and run past
  std::vector<std::size_t> parents;     // the lane each parent is awaited in, in parent order
  std::size_t column = 0;               // the commit's own lane
};

// One row per commit, in the order given, and the number of lane columns (at least 1).
struct GraphLayout {
  std::vector<GraphRow> rows;
  std::size_t width = 1;
};

// The last `limit` commits of `repo` (at least 1, at most 2147483647: git reads the count as an
// int) in date order, newest first; the GitError of the run unchanged (a repository without
// commits fails).
GitResult<std::vector<Commit>> log_commits(const std::filesystem::path& repo, std::size_t limit);

// Assigns lanes to the commits (newest first); lanes freed are reused, never removed.
GraphLayout layout_commit_graph(const std::vector<Commit>& commits);

}  // namespace git_graph
