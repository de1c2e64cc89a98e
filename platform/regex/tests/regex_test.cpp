#include "regex/regex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// All matches as "start-end" pairs, e.g. "1-3 5-5".
std::string dump_matches(const std::string& pattern, std::string_view subject, regex::Options options = {}) {
  auto re = regex::Regex::compile(pattern, options);
  if (!re) return "error: " + re.error();
  regex::Matcher matcher(*re);
  std::string out;
  auto scan = matcher.for_each_match(subject, [&](const regex::Match& m) {
    if (!out.empty()) out += ' ';
    out += std::to_string(m.start) + "-" + std::to_string(m.end);
    return true;
  });
  if (scan == regex::Scan::Limited) out += " limited";
  return out;
}

TEST(Regex, MatchIteration) {
  struct Case {
    std::string_view name;
    std::string pattern;
    std::string subject;
    regex::Options options;
    std::string want;
  };
  regex::Options ci;
  ci.case_insensitive = true;
  regex::Options ml;
  ml.multi_line = true;
  const Case cases[] = {
      {"successive", "ab", "abxab", {}, "0-2 3-5"},
      {"non-overlapping", "aa", "aaaa", {}, "0-2 2-4"},
      {"leftmost-first alternation", "a|ab", "ab", {}, "0-1"},
      {"empty matches between runs", "x*", "axxb", {}, "0-0 1-3 3-3 4-4"},
      {"empty match steps over a whole character", "", "ç", {}, "0-0 2-2"},
      {"case-sensitive by default", "foo", "Foo foo", {}, "4-7"},
      {"case-insensitive", "foo", "Foo FOO", ci, "0-3 4-7"},
      {"case-insensitive beyond ASCII", "ação", "AÇÃO", ci, "0-6"},
      {"inline flag", "(?i)foo", "FOO", {}, "0-3"},
      {"multi-line anchors", "^a$", "a\na\n", ml, "0-1 2-3"},
      {"carriage return is ordinary before $", "o$", "foo\r\nfoo", ml, "7-8"},
      {"dot does not cross a line feed", "a.b", "a\nb axb", {}, "4-7"},
      {"unicode word boundary", "\\bação\\b", "ação xação ação_ (ação)", {}, "0-6 24-30"},
      {"no match", "z", "abc", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dump_matches(c.pattern, c.subject, c.options), c.want);
  }
}

// A caseless pattern that begins with "s" or "k" also matches U+017F or U+212A there; subjects
// with and without those characters must match alike.
TEST(Regex, CaselessLeadingLettersWithWidePartners) {
  struct Case {
    std::string_view name;
    std::string pattern;
    std::string subject;
    std::string want;
  };
  regex::Options ci;
  ci.case_insensitive = true;
  const Case cases[] = {
      {"long s in the subject", "sa", "Sa sa \u017Fa", "0-2 3-5 6-9"},
      {"no long s", "sa", "Sa sa xa", "0-2 3-5"},
      {"quantified first letter", "s+", "sS\u017Fs", "0-5"},
      {"quantified, no long s", "s+", "sSxs", "0-2 3-4"},
      {"counted repeat", "s{2}", "sSss", "0-2 2-4"},
      {"alternation", "k|x", "Kk\u212A x", "0-1 1-2 2-5 6-7"},
      {"alternation, no kelvin sign", "K|x", "kK x", "0-1 1-2 3-4"},
      {"rest of the pattern still caseless", "stAtic", "STATIC static", "0-6 7-13"},
      {"long s later in the pattern", "as", "a\u017F AS", "0-3 4-6"},
      {"whole word", "\\b(?:sa)\\b", "sa \u017Fa xsa Sa", "0-2 3-6 11-13"},
      {"whole word, no long s", "\\b(?:sa)\\b", "sa xsa Sa", "0-2 7-9"},
      {"group of alternatives", "(?:s|x)a", "\u017Fa xa", "0-3 4-6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dump_matches(c.pattern, c.subject, ci), c.want);
  }
  EXPECT_EQ(dump_matches("S", "s\u017FS", {}), "3-4");
  auto re = regex::Regex::compile("sa", ci);
  ASSERT_TRUE(re.has_value());
  EXPECT_TRUE(re->is_match("\u017Fa"));
  EXPECT_FALSE(re->is_match("xa"));
  // The same matcher alternates between subjects with and without the wide character.
  regex::Matcher matcher(*re);
  for (std::string_view subject : {"\u017Fa", "sa", "\u017Fa"}) {
    int seen = 0;
    matcher.for_each_match(subject, [&](const regex::Match&) { return ++seen, true; });
    EXPECT_EQ(seen, 1) << subject;
  }
}

TEST(Regex, CompileErrorsCarryTheEngineMessage) {
  auto re = regex::Regex::compile("(a");
  ASSERT_FALSE(re.has_value());
  EXPECT_EQ(re.error(), "missing closing parenthesis at offset 2");
  EXPECT_FALSE(regex::Regex::compile("[z-a]").has_value());
  EXPECT_FALSE(regex::Regex::compile("*").has_value());
}

TEST(Regex, EscapedLiteralMatchesItself) {
  std::string every_ascii;
  for (int c = 1; c < 128; ++c) every_ascii += static_cast<char>(c);
  const std::string literals[] = {every_ascii, "a.b", "(x)[y]{2}*+?|^$\\", "ação €", std::string("a\0b", 3), " "};
  for (const auto& literal : literals) {
    SCOPED_TRACE(literal);
    auto re = regex::Regex::compile(regex::escape(literal));
    ASSERT_TRUE(re.has_value()) << re.error();
    regex::Matcher matcher(*re);
    std::string subject = "<" + literal + ">";
    regex::Match m;
    ASSERT_EQ(matcher.find(subject, 0, false, false, m), 1);
    EXPECT_EQ(m.start, 1u);
    EXPECT_EQ(m.end, 1 + literal.size());
  }
  EXPECT_FALSE(regex::Regex::compile(regex::escape("a.b"))->is_match("axb"));
}

TEST(Regex, CatastrophicBacktrackingStopsAtTheLimit) {
  std::string line(50000, 'a');
  line += 'b';
  auto re = regex::Regex::compile("(a+)+$");
  ASSERT_TRUE(re.has_value());
  regex::Matcher matcher(*re);
  int visited = 0;
  auto scan = matcher.for_each_match(line, [&](const regex::Match&) { return ++visited, true; });
  EXPECT_EQ(scan, regex::Scan::Limited);
  EXPECT_EQ(visited, 0);

  // Matches found before the limit was hit were still visited.
  std::string mixed = "ok\n" + line;
  auto two = regex::Regex::compile("ok|(a+)+$");
  ASSERT_TRUE(two.has_value());
  regex::Matcher second(*two);
  visited = 0;
  EXPECT_EQ(second.for_each_match(mixed, [&](const regex::Match&) { return ++visited, true; }),
            regex::Scan::Limited);
  EXPECT_EQ(visited, 1);
}

TEST(Regex, IllFormedSubjectsNeverMatchThereAndNeverFail) {
  auto re = regex::Regex::compile("a.c");
  ASSERT_TRUE(re.has_value());
  EXPECT_TRUE(re->is_match("x\xff" "abc"));
  EXPECT_FALSE(re->is_match("a\xff" "c"));
}

TEST(Regex, VisitorCanStopEarly) {
  auto re = regex::Regex::compile("a");
  ASSERT_TRUE(re.has_value());
  regex::Matcher matcher(*re);
  int visited = 0;
  EXPECT_EQ(matcher.for_each_match("aaaa", [&](const regex::Match&) { return ++visited < 2; }),
            regex::Scan::Complete);
  EXPECT_EQ(visited, 2);
}

TEST(Regex, OneCompiledPatternSharedByThreads) {
  regex::Options options;
  options.case_insensitive = true;
  options.valid_utf_subjects = true;
  auto re = regex::Regex::compile("\\bfoo\\w*", options);
  ASSERT_TRUE(re.has_value());
  std::string subject;
  for (int i = 0; i < 1000; ++i) subject += "FooBar foo xfoo\n";
  std::vector<int> counts(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < counts.size(); ++t) {
    threads.emplace_back([&, t] {
      regex::Matcher matcher(*re);
      for (int round = 0; round < 5; ++round) {
        matcher.for_each_match(subject, [&](const regex::Match&) { return ++counts[t], true; });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int count : counts) EXPECT_EQ(count, 5 * 2000);
}

}  // namespace
