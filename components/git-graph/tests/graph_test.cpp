#include "git-graph/graph.hpp"

#include <gtest/gtest.h>

#include "graph_internal.hpp"
#include "repo_fixture.hpp"

namespace git_graph {
namespace {

using git_graph_test::FakeGit;
using git_graph_test::Repo;

std::string list(const std::vector<std::size_t>& lanes) {
  std::string text = "[";
  for (std::size_t i = 0; i < lanes.size(); ++i) text += (i ? ", " : "") + std::to_string(lanes[i]);
  return text + "]";
}

// Rows as "(converging, passing, parents, column)" and then the width.
std::string dump(const GraphLayout& layout) {
  std::string text;
  for (const auto& row : layout.rows)
    text += "(" + list(row.converging) + ", " + list(row.passing) + ", " + list(row.parents) + ", " +
            std::to_string(row.column) + ") ";
  return text + "width " + std::to_string(layout.width);
}

// "hash:parent1,parent2" per commit.
std::vector<Commit> commits(const std::vector<std::string>& specs) {
  std::vector<Commit> out;
  for (const auto& spec : specs) {
    Commit c;
    auto colon = spec.find(':');
    c.hash = spec.substr(0, colon);
    if (colon != std::string::npos) {
      std::string rest = spec.substr(colon + 1);
      for (std::size_t start = 0; start < rest.size();) {
        auto comma = std::min(rest.find(',', start), rest.size());
        c.parents.push_back(rest.substr(start, comma - start));
        start = comma + 1;
      }
    }
    out.push_back(c);
  }
  return out;
}

TEST(LayoutTest, Table) {
  struct Case {
    std::string name;
    std::vector<std::string> commits;
    std::string want;
  };
  const Case cases[] = {
      {"empty", {}, "width 1"},
      {"linear", {"C3:C2", "C2:C1", "C1"}, "([], [], [0], 0) ([0], [], [0], 0) ([0], [], [], 0) width 1"},
      {"merge", {"M:A,B", "B:A", "A"}, "([], [], [0, 1], 0) ([1], [0], [1], 1) ([0, 1], [], [], 0) width 2"},
      {"two tips, one parent", {"X:P", "Y:P", "P"}, "([], [], [0], 0) ([], [0], [1], 1) ([0, 1], [], [], 0) width 2"},
      // Lanes 0 and 2 wait for M, lane 1 for Q: both of M's lanes free, P2 takes lane 2.
      {"merge converging from two lanes",
       {"T1:M", "T2:Q", "T3:M", "M:P1,P2"},
       "([], [], [0], 0) ([], [0], [1], 1) ([], [0, 1], [2], 2) ([0, 2], [1], [0, 2], 0) width 3"},
      // The ended branch frees lane 1; the next new tip reuses it and the width stays.
      {"lane reuse",
       {"M:A,B", "B:A", "A:R", "N", "R"},
       "([], [], [0, 1], 0) ([1], [0], [1], 1) ([0, 1], [], [0], 0) ([], [0], [], 1) ([0], [], [], 0) width 2"},
      // A further parent already awaited reuses the lowest lane that waits for it.
      {"octopus and shared parents",
       {"O:A,B,C", "X:B,A,B", "A", "B", "C"},
       "([], [], [0, 1, 2], 0) ([], [0, 1, 2], [3, 0, 1], 3) ([0], [1, 2, 3], [], 0) "
       "([1, 3], [2], [], 1) ([2], [], [], 2) width 4"},
      {"repeated parent stays in the column", {"D:E,E", "E"}, "([], [], [0, 0], 0) ([0], [], [], 0) width 1"},
      {"parent never listed keeps waiting", {"A:Z", "B"}, "([], [], [0], 0) ([], [0], [], 1) width 2"},
      {"root commit of its own", {"R"}, "([], [], [], 0) width 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dump(layout_commit_graph(commits(c.commits))), c.want);
  }
}

TEST(ParseLogRecordTest, Fields) {
  Commit c = parse_log_record("abc\x1f" "p1  p2\tp3\x1f" " Ana B \x1f" "1700000000\x1f"
                              " (HEAD -> main, origin/main, tag: rel)\x1f" " subject  ");
  EXPECT_EQ(c.hash, "abc");
  EXPECT_EQ(c.parents, (std::vector<std::string>{"p1", "p2", "p3"}));
  EXPECT_EQ(c.author, " Ana B ");
  EXPECT_EQ(c.time, 1700000000);
  EXPECT_EQ(c.refs, (std::vector<std::string>{"main", "origin/main", "tag: rel"}));
  EXPECT_EQ(c.subject, " subject  ");

  Commit bare = parse_log_record(" only a hash ");
  EXPECT_EQ(bare.hash, " only a hash ");
  EXPECT_TRUE(bare.parents.empty());
  EXPECT_EQ(bare.author, "");
  EXPECT_EQ(bare.time, 0);
  EXPECT_TRUE(bare.refs.empty());
  EXPECT_EQ(bare.subject, "");

  EXPECT_EQ(parse_log_record("h\x1f\x1f\x1f\x1f\x1fsub\x1fmore\x1fstill").subject, "sub");
}

TEST(ParseLogRecordTest, TimeIsAStrictInteger) {
  struct Case {
    std::string field;
    std::int64_t want;
  };
  const Case cases[] = {
      {"170", 170}, {" 170 ", 170}, {"+5", 5}, {"-5", -5}, {"", 0}, {"+", 0}, {"-", 0}, {"12a", 0},
      {"12345678901234567890", 0}, {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
      {"+-5", 0}, {"1 2", 0}, {"0x10", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("time field '" + c.field + "'");
    EXPECT_EQ(parse_log_record("h\x1f\x1f" "a\x1f" + c.field).time, c.want);
  }
}

TEST(ParseLogRecordTest, Refs) {
  struct Case {
    std::string field;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {" (HEAD -> dev)", {"dev"}},
      {" (HEAD)", {"HEAD"}},
      {"(tag: rel,origin/x)", {"tag: rel", "origin/x"}},
      {"((x))", {"x"}},
      {"", {}},
      {" ( , a,, ) ", {"a"}},
      {"(HEAD -> HEAD -> b)", {"b"}},
      {" (HEAD ->  x)", {" x"}},  // nothing is trimmed after the arrow is removed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("refs field '" + c.field + "'");
    EXPECT_EQ(parse_log_record("h\x1f\x1f" "a\x1f" "1\x1f" + c.field + "\x1fs").refs, c.want);
  }
}

TEST(ParseLogOutputTest, LinesBlankLinesAndLineEnds) {
  auto list = parse_log_output("a\x1f\x1fx\r\n\n   \r\n \t \nb\nc\r");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].author, "x");  // the CR went with the LF
  EXPECT_EQ(list[1].hash, "b");
  EXPECT_EQ(list[2].hash, "c\r");  // a final CR without LF stays
  EXPECT_TRUE(parse_log_output("").empty());
}

TEST(LogCommitsTest, AsksForAtLeastOneCommit) {
  FakeGit fake;
  fake.reply("log", "h1\x1f\x1f" "Ana\x1f" "5\x1f\x1fs");
  const std::string format = "--pretty=format:%H%x1f%P%x1f%an%x1f%at%x1f%d%x1f%s";
  ASSERT_EQ(log_commits("r", 0).value().size(), 1u);
  ASSERT_TRUE(log_commits("r", 20).has_value());
  EXPECT_EQ(fake.prompt_setting(), "0");
  auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"-C", "r", "log", "-n", "1", "--date-order", format}));
  EXPECT_EQ(calls[1], (std::vector<std::string>{"-C", "r", "log", "-n", "20", "--date-order", format}));
}

TEST(LogCommitsTest, RealRepositoryWithMergeTagsAndEmptyHistory) {
  ZENTRIO_REQUIRE_GIT();
  Repo repo;
  auto empty = log_commits(repo.path(), 20);
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().kind, GitError::Kind::Failed);

  std::string a = repo.commit("a");
  repo.git({"checkout", "-q", "-b", "side"});
  std::string b = repo.commit("b on side");
  repo.git({"checkout", "-q", "main"});
  std::string c = repo.commit("c");
  repo.git({"merge", "-q", "--no-ff", "--no-commit", "side"});
  repo.commit("merge side");
  repo.git({"tag", "v1"});

  auto log = log_commits(repo.path(), 20);
  ASSERT_TRUE(log.has_value()) << log.error().to_string();
  ASSERT_EQ(log->size(), 4u);
  const Commit& merge = (*log)[0];
  EXPECT_EQ(merge.subject, "merge side");
  EXPECT_EQ(merge.parents, (std::vector<std::string>{c, b}));
  EXPECT_EQ(merge.refs, (std::vector<std::string>{"main", "tag: v1"}));
  EXPECT_EQ(merge.author, "Ana");
  EXPECT_EQ((*log)[1].hash, c);
  EXPECT_EQ((*log)[1].time, 1700000000 + 3 * 60);
  EXPECT_EQ((*log)[2].refs, (std::vector<std::string>{"side"}));
  EXPECT_EQ((*log)[3].hash, a);
  EXPECT_TRUE((*log)[3].parents.empty());

  EXPECT_EQ(dump(layout_commit_graph(*log)),
            "([], [], [0, 1], 0) ([0], [1], [0], 0) ([1], [0], [1], 1) ([0, 1], [], [], 0) width 2");
  EXPECT_EQ(log_commits(repo.path(), 2).value().size(), 2u);
}

}  // namespace
}  // namespace git_graph
