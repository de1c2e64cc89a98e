/*
 * Runs the command line tool with chosen words and checks its exit status, standard output and
 * error text, then tests the two option readers directly. `space_runs` serves the usage test: it
 * turns padding into numbers, so a shifted column shows up as a readable difference. The lenient
 * reader is queried by option name, while the strict one returns either a parsed result or an
 * error text. The Main tests take the output of `help` as the reference for the other words.
 */
#include <gtest/gtest.h>

#include "cli_support.hpp"
#include "options.hpp"

namespace {

using cli_test::zentrio;

// Finds every run of two or more spaces in `line`, as "column:length" from column 1.
std::string space_runs(const std::string& line) {
  // A single space only moves the column on. The line "ab   c" gives "3:3": three spaces from
  // column 3.
  std::string runs;
  size_t i = 0, column = 1;
  while (i < line.size()) {
    if (line[i] == ' ') {
      size_t j = i;
      while (j < line.size() && line[j] == ' ') ++j;
      if (j - i >= 2) runs += (runs.empty() ? "" : " ") + std::to_string(column) + ":" + std::to_string(j - i);
      column += j - i;
      i = j;
      continue;
    }
    // Count characters, not bytes.
    unsigned char c = static_cast<unsigned char>(line[i]);
    // The lead byte tells how many bytes the character has, so `line` must be valid UTF-8. For "é"
    // the lead byte 0xC3 gives a step of 2 bytes but one column.
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++column;
  }
  return runs;
}

TEST(Main, UsageTextHasItsLayout) {
  auto run = zentrio({"help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> lines;
  size_t start = 0;
  // `start` ends just behind the last line break, so it equals the output size only if no text
  // follows that break.
  for (size_t nl; (nl = run.out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(run.out.substr(start, nl - start));
  ASSERT_EQ(start, run.out.size()) << "the usage ends with a line break";
  // Fatal, because the loop below reads sixteen entries of `lines`.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "zentrio <comando>");
  EXPECT_EQ(lines[1], "");
  const char* runs[16] = {"", "", "17:8", "18:7", "27:3", "31:3", "", "1:24",
                          "27:3", "22:3", "13:12", "", "1:24", "11:14", "39:3", "23:2"};
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(space_runs(lines[i]), runs[i]) << "line " << i + 1;
  // The three escaped bytes form one character. `T` is no hex digit, so the last escape ends
  // before it.
  EXPECT_NE(lines[8].find("(\xE2\x8C\x98T e F12 da IDE)"), std::string::npos);
}

TEST(Main, ExitStatusAndStreams) {
  auto none = zentrio({});
  auto help = zentrio({"help"});
  // Running without a word prints the same usage as `help` but counts as a failure.
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "");
  EXPECT_EQ(none.out, help.out);
  for (const char* word : {"-h", "--help"}) {
    auto run = zentrio({word, "ignored"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, help.out);
  }
  // Words are matched whole and by case. The empty word is an unknown command, unlike no word at
  // all.
  for (const std::string word : {"HELP", "Tokens", "tok", "tokens2", ""}) {
    SCOPED_TRACE(word);
    auto run = zentrio({word, "a.prw"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "comando desconhecido: " + word + "\n");
    EXPECT_EQ(run.out, help.out);
  }
}

TEST(Main, EveryCommandWordReachesItsHandler) {
  cli_test::TempDir dir;
  auto usage = zentrio({"help"}).out;
  for (const char* word : {"tokens", "outline", "format", "lint", "search", "symbols", "skills",
                           "graph", "prs", "tds", "update-manifest"}) {
    SCOPED_TRACE(word);
    // The working folder is empty, so a handler may well fail here. What counts is that the word
    // was neither rejected nor answered with the usage.
    auto run = zentrio({word}, {{}, dir.str()});
    EXPECT_EQ(run.err.find("comando desconhecido"), std::string::npos) << run.err;
    EXPECT_NE(run.out, usage);
    // A failing handler's text is printed behind "erro: " and gives status 1.
    if (run.status != 0) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err.rfind("erro: ", 0), 0u) << run.err;
    }
  }
}

// The lenient reading every command but update-manifest shares.
TEST(Options, Lenient) {
  using zentrio_cli::Options;
  const zentrio_cli::Args args = {"--hints", "a", "--include", "--regex", "b", "--include", "x", "--cwb"};
  const Options all(args);
  EXPECT_TRUE(all.flag("--hints"));  // a positional slot counts
  EXPECT_TRUE(all.flag("--regex"));  // also when it is an option's value
  EXPECT_FALSE(all.flag("--hint"));
  EXPECT_EQ(all.value("--include"), "--regex");  // the first occurrence, whatever follows it
  EXPECT_EQ(all.value("--cwb"), std::nullopt);   // in last place: absent
  EXPECT_EQ(all.value("--exclude"), std::nullopt);

  const Options after_first(args, 1);
  EXPECT_FALSE(after_first.flag("--hints"));  // words before `first` are never options
  EXPECT_TRUE(after_first.flag("--regex"));
  // A `first` beyond the last word leaves nothing to search.
  EXPECT_FALSE(Options(args, args.size() + 3).flag("--regex"));
}

// The strict reading of update-manifest.
TEST(Options, Strict) {
  // The position in this list is the index for `value`: 0 reads --a and 1 reads --b.
  constexpr std::string_view words[] = {"--a", "--b"};
  struct Case {
    std::string_view name;
    zentrio_cli::Args args;
    std::string want;  // "positional|a|b" with "-" for none, or the error
  };
  const Case cases[] = {
      {"nothing", {}, "-|-|-"},
      {"later occurrence replaces", {"--a", "1", "dir", "--a", "2"}, "dir|2|-"},
      {"a value that is an option word", {"--b", "--a"}, "-|-|--a"},
      {"last place", {"dir", "--b"}, "--b pede um valor"},
      {"unknown option", {"--c", "1"}, "argumento desconhecido: --c"},
      {"second positional", {"dir", "--a", "1", "other"}, "argumento desconhecido: other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = zentrio_cli::scan_strict(c.args, words);
    if (!got) {
      EXPECT_EQ(got.error(), c.want);
      continue;
    }
    auto shown = [](const std::optional<std::string>& v) { return v.value_or("-"); };
    EXPECT_EQ(shown(got->positional) + "|" + shown(got->value(0)) + "|" + shown(got->value(1)), c.want);
  }
}

}  // namespace
