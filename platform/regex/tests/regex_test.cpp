#include "regex/regex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// All matches as "start-end" pairs, e.g. "1-3 5-5".
std::string dump_matches(const std::string& pattern, std::string_view subject, regex::Options options = {}) {
  auto re = regex::Regex::compile(pattern, options);
  // A pattern that does not compile becomes text in the result, so a table row fails with the
  // engine's message in the diff instead of dereferencing an empty result.
  if (!re) return "error: " + re.error();
  regex::Matcher matcher(*re);
  std::string out;
  // The visitor's return value steers the scan: true asks for the next match, false ends it.
  auto scan = matcher.for_each_match(subject, [&](const regex::Match& m) {
    if (!out.empty()) out += ' ';
    out += std::to_string(m.start) + "-" + std::to_string(m.end);
    return true;
  });
  // The marker keeps a cut-off scan from equalling a list of offsets, even when the matches before
  // the cut were right. With no match at all the result is " limited", which also differs from the
  // empty string that means no match.
  if (scan == regex::Scan::Limited) out += " limited";
  return out;
}

// Whether `re` matches somewhere in `subject`; a limited search fails the test.
bool matches(const regex::Regex& re, std::string_view subject) {
  regex::Matcher matcher(re);
  regex::Match m;
  const regex::Found found = matcher.find(subject, 0, m);
  // EXPECT does not leave the function, so a limited search is recorded as a failure and the
  // caller still gets false.
  EXPECT_NE(found, regex::Found::Limited) << subject;
  return found == regex::Found::Match;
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
      {"empty match before a non-empty one at the same place", "|a", "ab", {}, "0-0 1-1 2-2"},
      // Word characters: letters, marks, decimal numbers, connector punctuation, joiners.
      {"word run over a combining mark", "\\w+", "cafe\u0301 x", {}, "0-6 7-8"},
      {"word run over connector punctuation and a joiner", "\\w+", "a\u203Fb\u200Dc-d", {}, "0-9 10-11"},
      {"unicode digits", "\\d+", "x\u0663\u0664 7 \u00B2", {}, "1-5 6-7"},
      {"unicode spaces", "\\s+", "a\u3000\u00A0b", {}, "1-6"},
      {"negated word", "\\W+", "ab, \u00E7!", {}, "2-4 6-7"},
      {"negated digit and space", "\\D\\S", "1a b\u0663", {}, "2-4"},
      {"classes inside brackets", "[\\w.]+", "\u00E7.a b", {}, "0-4 5-6"},
      {"negations inside brackets", "[\\W\\d]+", "ab1, c", {}, "2-5"},
      {"negated bracket of a class", "[^\\w\\s]+", "a\u00E7 -+ b", {}, "4-6"},
      {"escaped backslash before w", "\\\\w", "\\w x", {}, "0-2"},
      {"quoted text keeps its escapes", "\\Q\\w\\E", "w \\w", {}, "2-4"},
      {"leading bracket in a class", "[]\\w]+", "]a-", {}, "0-2"},
      {"classes under case folding", "\\w+", "\u00C7A", ci, "0-3"},
      {"unicode boundary around a mark", "\\bcafe\\b", "cafe\u0301 cafe", {}, "7-11"},
  };
  for (const auto& c : cases) {
    // The trace adds the row's name to a failure, since the comparison below is the same line for
    // the whole table.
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
  // Without case folding the partners stay apart: "s" is byte 0, the long s bytes 1-2, and only
  // the capital at 3 matches.
  EXPECT_EQ(dump_matches("S", "s\u017FS", {}), "3-4");
  auto re = regex::Regex::compile("sa", ci);
  ASSERT_TRUE(re.has_value());
  EXPECT_TRUE(matches(*re, "\u017Fa"));
  EXPECT_FALSE(matches(*re, "xa"));
  // The same matcher alternates between subjects with and without the wide character.
  regex::Matcher matcher(*re);
  // Going back to the first subject shows that a scan leaves nothing in the matcher that changes
  // the next one.
  for (std::string_view subject : {"\u017Fa", "sa", "\u017Fa"}) {
    int seen = 0;
    // The comma expression counts the match and then yields true, so the scan runs to the end.
    matcher.for_each_match(subject, [&](const regex::Match&) { return ++seen, true; });
    EXPECT_EQ(seen, 1) << subject;
  }
}

TEST(Regex, CompileErrorsCarryTheEngineMessage) {
  auto re = regex::Regex::compile("(a");
  ASSERT_FALSE(re.has_value());
  // The offset is where the parenthesis was still missing, here the end of the two-character
  // pattern.
  EXPECT_EQ(re.error(), "missing closing parenthesis at offset 2");
  // Offsets count in the pattern as written, not in its widened form.
  auto widened = regex::Regex::compile("\\w\\b(");
  ASSERT_FALSE(widened.has_value());
  // The pattern as written has five characters, two escapes of two and the parenthesis, so its end
  // is offset 5.
  EXPECT_EQ(widened.error(), "missing closing parenthesis at offset 5");
  EXPECT_FALSE(regex::Regex::compile("[z-a]").has_value());
  EXPECT_FALSE(regex::Regex::compile("*").has_value());
}

TEST(Regex, EscapedLiteralMatchesItself) {
  std::string every_ascii;
  // Starts at 1 because NUL has its own entry in the list below; the range covers the ASCII
  // metacharacters and control characters.
  for (int c = 1; c < 128; ++c) every_ascii += static_cast<char>(c);
  // The explicit length 3 keeps the NUL and the "b" after it; built from the pointer alone, the
  // string would end at "a".
  const std::string literals[] = {every_ascii, "a.b", "(x)[y]{2}*+?|^$\\", "ação €", std::string("a\0b", 3), " "};
  for (const auto& literal : literals) {
    SCOPED_TRACE(literal);
    auto re = regex::Regex::compile(regex::escape(literal));
    ASSERT_TRUE(re.has_value()) << re.error();
    regex::Matcher matcher(*re);
    // The surrounding characters shift the literal by one byte, so the match has to start at 1 and
    // end at 1 plus its size, which rules out an empty or partial match.
    std::string subject = "<" + literal + ">";
    regex::Match m;
    ASSERT_EQ(matcher.find(subject, 0, m), regex::Found::Match);
    EXPECT_EQ(m.start, 1u);
    EXPECT_EQ(m.end, 1 + literal.size());
  }
  // The reverse check: an unescaped dot would accept the "x".
  EXPECT_FALSE(matches(*regex::Regex::compile(regex::escape("a.b")), "axb"));
}

// Nested quantifiers run on the linear engine: every match is found, in time linear in the
// subject.
TEST(Regex, NestedQuantifiersFindEveryMatch) {
  struct Case {
    std::string_view name;
    std::string pattern;
    std::string subject;
    std::string want;
  };
  // The size is 1 + 40000 + 4 = 40005 bytes: opening quote, the run, then backslash, quote, "x"
  // and closing quote. After the five bytes of "x := " the match is 5-40010. It must run past the
  // escaped quote, which the first alternative of the pattern consumes together with its
  // backslash.
  const std::string literal = "\"" + std::string(40000, 'Q') + "\\\"x\"";
  const std::string as = std::string(50000, 'a');
  const Case cases[] = {
      {"words and commas before a parenthesis", "(\\w+,?\\s*)+\\)", "palavra0 palavra1 palavra2\nfoo(a, b)\n",
       "31-36"},
      {"words before an opening parenthesis", "(\\w+\\s*)+\\(", "a b c(", "0-6"},
      {"long string literal", "\"(\\\\.|[^\"])*\"", "x := " + literal + ";", "5-" + std::to_string(5 + literal.size())},
      {"no match after a long run", "(a+)+$", as + "b", ""},
      {"alternation under a star", "(a|aa)*c", as + "c", "0-50001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto re = regex::Regex::compile(c.pattern);
    ASSERT_TRUE(re.has_value()) << re.error();
    // Checked apart from the offsets, because the right matches alone would not show which engine
    // found them.
    EXPECT_TRUE(re->linear());
    EXPECT_EQ(dump_matches(c.pattern, c.subject), c.want);
  }
}

// Word boundaries and word classes as users write them, however many: each keeps its Unicode
// meaning, and a pattern that holds many of them still compiles.
TEST(Regex, ManyBoundariesAndClassesKeepTheirUnicodeMeaning) {
  struct Case {
    std::string_view name;
    std::string pattern;
    std::string subject;
    std::string want;
  };
  std::string ten_classes = "(\\w)";
  for (int i = 0; i < 9; ++i) ten_classes += "\\w";
  ten_classes += "\\1";
  const Case cases[] = {
      {"two alternatives between boundaries", "\\bReturn\\b|\\bEndIf\\b",
       "Return EndIf ReturnX \u00E7Return EndIf\u0301 (EndIf)", "0-6 7-12 39-44"},
      {"three boundaries", "\\ba\\b \\bb\\b", "a b \u00E7a b a bc a b", "0-3 15-18"},
      {"two words between boundaries", "\\b(?:\\w+ \\w+)\\b", "a\u00E7\u00E3o x y-z", "0-8"},
      {"a declaration", "\\b(?:(?i)\\bstatic\\s+function\\s+\\w+\\b)\\b", "STATIC  Function Ma\u00E7a()",
       "0-22"},
      {"ten classes and a backreference", ten_classes, "\u00E7123456789\u00E7 a123456789b", "0-13"},
      {"backreferences keep their numbers", "(\\w)(\\w)\\2\\1\\b", "\u00E7aa\u00E7 abab", "0-6"},
      {"a negated class and a digit class called twice", "\\W\\d\\W\\d", "a \u0663-7", "1-6"},
      {"spaces called twice", "\\S\\s\\S\\s", "a\u3000b c", "0-6"},
      {"a boundary inside a lookbehind", "(?<=\\b\\w)x", "\u00E7x ax", "2-3 5-6"},
      {"extended mode with a comment at the end", "(?x) \\b \\w+ \\b # a word", "a\u00E7 b", "0-3 4-5"},
      {"a quotation left open at the end", "\\b\\w\\Qa+", "\u00E7a+ ba", "0-4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dump_matches(c.pattern, c.subject), c.want);
  }
}

TEST(Regex, ErrorsNamePlacesInThePatternAsWritten) {
  struct Case {
    std::string pattern;
    std::string want;
  };
  const Case cases[] = {
      {"\\bReturn\\b|\\bEndIf\\b(", "missing closing parenthesis at offset 21"},
      {"\\w+\\b)", "unmatched closing parenthesis at offset 5"},
      {"\\b\\w\\", "\\ at end of pattern at offset 5"},
      {"\\b\\c", "\\c at end of pattern at offset 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto re = regex::Regex::compile(c.pattern);
    ASSERT_FALSE(re.has_value());
    EXPECT_EQ(re.error(), c.want);
  }
  // Whole words put boundaries around the pattern, not into its errors.
  regex::Options words;
  words.whole_words = true;
  for (const auto& [pattern, want] : {std::pair{"(a", "missing closing parenthesis at offset 2"},
                                      std::pair{"a)", "unmatched closing parenthesis at offset 1"}}) {
    auto re = regex::Regex::compile(pattern, words);
    ASSERT_FALSE(re.has_value());
    EXPECT_EQ(re.error(), want);
  }
  // A pattern whose widened form passes the engine's size limit (each bracketed class stands
  // written out) names a place inside the pattern itself.
  std::string many;
  for (int i = 0; i < 200; ++i) many += "[\\w.]\\b";
  auto re = regex::Regex::compile(many);
  if (!re.has_value()) {
    const std::string prefix = "regular expression is too large at offset ";
    ASSERT_EQ(re.error().substr(0, prefix.size()), prefix);
    EXPECT_LE(std::stoul(re.error().substr(prefix.size())), many.size());
  }
}

TEST(Regex, WhichPatternsRunOnTheLinearEngine) {
  struct Case {
    std::string pattern;
    bool linear;
  };
  // Boundaries, a back reference and a lookahead leave the linear engine, while word and space
  // classes, inline flags and line anchors stay on it.
  const Case cases[] = {
      {"foo", true},       {"(?i)\\w+\\s*\\(", true}, {"[^\\W_]", true},  {"^a$", true},
      {"\\bfoo", false},   {"a\\Bb", false},          {"(a)\\1", false},   {"a(?=b)", false},
      {"[\\b]", false},  // a backspace in a class: RE2 refuses it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto re = regex::Regex::compile(c.pattern);
    ASSERT_TRUE(re.has_value()) << re.error();
    EXPECT_EQ(re->linear(), c.linear);
    regex::Options linear_only;
    linear_only.linear_only = true;
    // By default both kinds compile and linear() tells them apart. With linear_only set, a pattern
    // that would need the other engine is a compile error instead.
    EXPECT_EQ(regex::Regex::compile(c.pattern, linear_only).has_value(), c.linear);
  }
}

TEST(Regex, BacktrackingPatternsStopAtTheLimitAndSaySo) {
  // The final "b" keeps "$" from matching after the run. A run of n letters can be split among the
  // nested quantifiers in 2^(n-1) ways, so backtracking through 50000 of them has to hit the
  // limit.
  std::string line(50000, 'a');
  line += 'b';
  // The word boundary sends the pattern to the backtracking engine.
  auto re = regex::Regex::compile("\\b(a+)+$");
  ASSERT_TRUE(re.has_value());
  // A precondition for the rest: the limit is expected from backtracking, so on the linear engine
  // the test would prove nothing.
  ASSERT_FALSE(re->linear());
  regex::Matcher matcher(*re);
  int visited = 0;
  auto scan = matcher.for_each_match(line, [&](const regex::Match&) { return ++visited, true; });
  EXPECT_EQ(scan, regex::Scan::Limited);
  EXPECT_EQ(visited, 0);

  // Matches found before the limit was hit were still visited.
  std::string mixed = "ok\n" + line;
  auto two = regex::Regex::compile("ok|\\b(a+)+$");
  ASSERT_TRUE(two.has_value());
  regex::Matcher second(*two);
  visited = 0;
  EXPECT_EQ(second.for_each_match(mixed, [&](const regex::Match&) { return ++visited, true; }),
            regex::Scan::Limited);
  EXPECT_EQ(visited, 1);
}

TEST(Regex, WholeWordsCheckBothEnds) {
  struct Case {
    std::string_view name;
    std::string pattern;
    std::string subject;
    std::string want;
  };
  const Case cases[] = {
      {"inside a word, before a parenthesis, after a dot", "foo", "foobar foo( x.foo", "7-10 14-17"},
      {"a refused candidate is searched again one character on", "aa", "aaa aa", "4-6"},
      {"overlapping candidates", "aba", "ababa aba", "6-9"},
      {"a combining mark continues the word", "cafe", "cafe\u0301 cafe", "7-11"},
      {"accented letters are word characters", "a\u00E7", "\u00E7a\u00E7 a\u00E7", "6-9"},
      {"non-word ends need word characters around them", "\\(", "a(b ( (", "1-2"},
      {"digits and underscores", "x", "x1 _x x", "6-7"},
  };
  regex::Options words;
  words.whole_words = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dump_matches(c.pattern, c.subject, words), c.want);
    // The same as the pattern between Unicode word boundaries.
    EXPECT_EQ(dump_matches("\\b(?:" + c.pattern + ")\\b", c.subject), c.want);
  }
  // A pattern of whole words may meet the boundaries with a shorter match at the same place.
  EXPECT_EQ(dump_matches("a\\w*?", "abc ab", words), "0-3 4-6");
  EXPECT_EQ(dump_matches("\\w+ \\w+", "a\u00E7 b c-d", words), "0-5");
}

TEST(Regex, IllFormedSubjectsNeverMatchThereAndNeverFail) {
  auto re = regex::Regex::compile("a.c");
  ASSERT_TRUE(re.has_value());
  // The byte 0xFF does not occur in UTF-8, so the dot cannot match it, yet the search goes on past
  // it to "abc". The literal is split because "a", "b" and "c" are hex digits and would be read as
  // part of the escape.
  EXPECT_TRUE(matches(*re, "x\xff" "abc"));
  EXPECT_FALSE(matches(*re, "a\xff" "c"));
}

TEST(Regex, VisitorCanStopEarly) {
  auto re = regex::Regex::compile("a");
  ASSERT_TRUE(re.has_value());
  regex::Matcher matcher(*re);
  int visited = 0;
  // The visitor returns true for the first match and false for the second, so two of the four are
  // seen. Stopping by choice still counts as Complete; Limited is kept for a search that gave up.
  EXPECT_EQ(matcher.for_each_match("aaaa", [&](const regex::Match&) { return ++visited < 2; }),
            regex::Scan::Complete);
  EXPECT_EQ(visited, 2);
}

TEST(Regex, OneCompiledPatternSharedByThreads) {
  regex::Options options;
  options.case_insensitive = true;
  options.valid_utf_subjects = true;
  // The two patterns differ in the leading word boundary, which takes a pattern off the linear
  // engine, so sharing is tried with and without it.
  for (const std::string pattern : {"\\bfoo\\w*", "foo\\w*"}) {
  SCOPED_TRACE(pattern);
  auto re = regex::Regex::compile(pattern, options);
  ASSERT_TRUE(re.has_value());
  std::string subject;
  for (int i = 0; i < 1000; ++i) subject += "FooBar foo xfoo\n";
  // Sized before the threads start and not resized afterwards, so each thread can increment its
  // own element without a lock.
  std::vector<int> counts(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < counts.size(); ++t) {
    // The index is captured by value because the loop changes it while threads run. The rest is
    // captured by reference and outlives the threads, which are joined in the same block.
    threads.emplace_back([&, t] {
      // Each thread makes its own matcher; only the compiled pattern and the subject are shared.
      regex::Matcher matcher(*re);
      for (int round = 0; round < 5; ++round) {
        matcher.for_each_match(subject, [&](const regex::Match&) { return ++counts[t], true; });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // A line "FooBar foo xfoo" holds two matches with the boundary and three without, as "xfoo"
  // counts only then. Over 1000 lines and 5 rounds that is 10000 or 15000 for each thread.
  for (int count : counts) EXPECT_EQ(count, pattern[0] == '\\' ? 5 * 2000 : 5 * 3000);
  }
}

}  // namespace

namespace {

// Literal text skips ahead to one chosen byte of it; it must find exactly what the escaped
// pattern finds, with and without case folding, whole words or not, on subjects full of
// near misses, repeated letters and characters whose case partners are longer.
TEST(Regex, LiteralSearchFindsWhatTheEscapedPatternFinds) {
  // Entries are strings because some characters take several bytes; joining whole entries keeps
  // the generated text well-formed UTF-8.
  const std::vector<std::string> alphabet = {"a", "A", "l", "L", "k", "\u212A", "s", "\u017F", "\u00E7", "\u00C7", " ", "-", "x"};
  std::uint32_t state = 7;
  auto next = [&](std::size_t n) {
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The low bits of such a
    // sequence repeat quickly, so the lowest eight are dropped before the remainder is taken.
    state = state * 1664525u + 1013904223u;
    return static_cast<std::size_t>((state >> 8) % n);
  };
  auto random_text = [&](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[next(alphabet.size())];
    return text;
  };
  std::vector<std::string> literals = {"lal", "ala", "aa", "kal", "sk", "\u00E7a", "\u00E7", "a-l", "xLx", "l"};
  for (int i = 0; i < 20; ++i) literals.push_back(random_text(1 + next(4)));
  for (int round = 0; round < 40; ++round) {
    const std::string subject = random_text(200);
    for (const auto& literal : literals) {
      // The two bits run through the four combinations: 0 neither option, 1 case folding, 2 whole
      // words, 3 both.
      for (int flags = 0; flags < 4; ++flags) {
        regex::Options plain;
        plain.case_insensitive = (flags & 1) != 0;
        plain.whole_words = (flags & 2) != 0;
        regex::Options as_literal = plain;
        as_literal.literal = true;
        SCOPED_TRACE(literal + " in " + subject + " flags " + std::to_string(flags));
        // The literal option takes the text as it stands, so only the other side is escaped;
        // escaping both would search for the backslashes.
        ASSERT_EQ(dump_matches(literal, subject, as_literal), dump_matches(regex::escape(literal), subject, plain));
      }
    }
  }
  regex::Options ci;
  ci.case_insensitive = true;
  ci.literal = true;
  EXPECT_EQ(dump_matches("a.b", "axb a.b A.B", ci), "4-7 8-11");
  // Matches of a three-letter literal can be longer than it: 0-5 contains the three-byte Kelvin
  // sign and 6-10 the two-byte long s.
  EXPECT_EQ(dump_matches("SKA", "s\u212Aa \u017FKA", ci), "0-5 6-10");
}

}  // namespace

namespace {

TEST(Regex, MayMatchRulesOutRawBytesWithoutTheLiteral) {
  regex::Options literal;
  literal.literal = true;
  literal.case_insensitive = true;
  auto re = regex::Regex::compile("RecLock", literal);
  ASSERT_TRUE(re.has_value());
  // A true answer says only that a match cannot be ruled out, while false promises there is none.
  // The error to guard against is therefore a false for bytes that do hold a match.
  EXPECT_TRUE(re->may_match("x := RECLOCK("));
  EXPECT_TRUE(re->may_match("\xE7\xE3o recLoc\xE2\x84\xAA"));  // a Kelvin sign for the k
  EXPECT_FALSE(re->may_match("Local nTotal := 0 // Rec Lock"));
  EXPECT_FALSE(re->may_match(""));
  // A literal without ASCII cannot tell.
  EXPECT_TRUE(regex::Regex::compile("\u00E7\u00E3", literal)->may_match("nada"));
  // Patterns go through the strings their matches must hold, whatever the characters
  // that fold to ASCII letters.
  struct Case {
    std::string pattern;
    std::string bytes;
    bool want;
  };
  // The second row lacks the quote after the parenthesis that the pattern requires, so it is ruled
  // out although "RecLock(" is there. "\\w+" requires no fixed string, so even empty input gives
  // true, though it holds no match.
  const Case cases[] = {
      {"RecLock\\(\"\\w+\", \\.[TF]\\.\\)", "RecLock(\"SA1\", .T.)", true},
      {"RecLock\\(\"\\w+\", \\.[TF]\\.\\)", "RecLock(cAlias, .T.)", false},
      {"(?i)reclock|msunlock", "MSUNLOCK()", true},
      {"(?i)reclock|msunlock", "DbSkip()", false},
      {"(?i)kelvin", "\u212Aelvin", true},
      {"(?i)stop", "\u017Ftop", true},
      {"(?i)fun\u00E7\u00E3o", "FUN\xC7\xC3O", true},  // Windows-1252 bytes
      {"\\w+", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " ~ " + c.bytes);
    auto compiled = regex::Regex::compile(c.pattern);
    ASSERT_TRUE(compiled.has_value());
    EXPECT_EQ(compiled->may_match(c.bytes), c.want);
  }
}

}  // namespace

namespace {

// A pattern that cannot match a line feed is searched only on the lines that hold the strings
// its matches need; it must find what a search of the whole text finds. A class that never
// matches, repeated zero times, makes the second form search the whole text.
// A text none of whose overlapping pieces holds the sieve's run has no match, and where the
// piece test is the whole test, a text with a piece that passes it passes may_match.
TEST(Regex, PiecesThatLackTheRunRuleOutTheText) {
  std::uint32_t state = 7;
  auto next = [&](std::size_t n) {
    state = state * 1103515245u + 12345u;
    return static_cast<std::size_t>((state >> 8) % n);
  };
  const std::vector<std::string_view> parts = {"RecLock", "recl", "ock(", "(\"SA1\", .T.)", "x", " ", "\n", "\xE7"};
  struct Pattern {
    std::string text;
    bool literal;
  };
  const Pattern patterns[] = {{"RecLock", true}, {"reclock(", true}, {"RecLock\\(\"(\\w+)\", \\.[TF]\\.\\)", false}};
  for (const auto& p : patterns) {
    regex::Options options;
    options.literal = p.literal;
    options.case_insensitive = true;
    auto re = regex::Regex::compile(p.text, options);
    ASSERT_TRUE(re.has_value());
    const std::size_t piece = 8 + re->piece_overlap();
    for (int round = 0; round < 300; ++round) {
      std::string subject;
      for (int i = 0; i < 12; ++i) subject += parts[next(parts.size())];
      bool held = false;
      for (std::size_t at = 0; !held; at += piece - re->piece_overlap()) {
        held = re->piece_may_hold(std::string_view(subject).substr(at, piece));
        if (at + piece >= subject.size()) break;
      }
      SCOPED_TRACE(p.text + " in " + subject);
      if (!held) {
        EXPECT_FALSE(re->may_match(subject));
        EXPECT_EQ(dump_matches(p.text, subject, options), "");
      } else if (re->piece_test_is_whole()) {
        EXPECT_TRUE(re->may_match(subject));
      }
    }
  }
}

// A pattern that cannot match a line feed is searched only on the lines that hold the strings
// its matches need; it must find what a search of the whole text finds. A class that never
// matches, repeated zero times, makes the second form search the whole text.
TEST(Regex, LineBoundSearchFindsWhatTheWholeTextSearchFinds) {
  // Neighbouring pieces form the longer strings the patterns look for, such as "ab" and "cd"
  // giving "abc", and line ends of both kinds fall at random places between them.
  const std::vector<std::string> pieces = {"Pedido", "pedir", "ab", "cd", "a", "x", "y", "12", "\u00E7", " ", "\t",
                                           "\n", "\r\n", "Static", "FUNCTION", "\u017Ftatic", "_"};
  std::uint32_t state = 11;
  auto next = [&](std::size_t n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::size_t>((state >> 8) % n);
  };
  // "\\A" and "\\z" refer to the ends of the whole text, so a search confined to one line must not
  // take that line's ends for them. "\\W?" can match a line feed, so a match of that pattern may
  // reach past its line.
  const std::string patterns[] = {"Pedido\\w*",      "^\\w+$",        "a\\z",           "\\Aab",
                                  "x[ab]+y",         "(?i)static[ \\t]+function", "abc|cd",  "\\d+ab",
                                  "Ped(?:ido|ir)\\W?", "(?i)pedido.*cd", "cd$",          "\\Qab\\E+"};
  std::vector<std::string> subjects;
  for (int round = 0; round < 60; ++round) {
    std::string subject;
    for (int i = 0; i < 80; ++i) subject += pieces[next(pieces.size())];
    subjects.push_back(subject);
  }
  // Takes a compiled pattern, unlike dump_matches, so one compilation serves all 60 subjects.
  auto dump = [](const regex::Regex& re, std::string_view subject) {
    regex::Matcher matcher(re);
    std::string out;
    matcher.for_each_match(subject, [&](const regex::Match& m) {
      out += std::to_string(m.start) + "-" + std::to_string(m.end) + " ";
      return true;
    });
    return out;
  };
  for (const auto& pattern : patterns) {
    for (bool fold : {false, true}) {
      regex::Options ml;
      ml.multi_line = true;
      ml.case_insensitive = fold;
      auto lines = regex::Regex::compile(pattern, ml);
      // The prefix consumes nothing, so it leaves the offsets alone, and in "abc|cd" it may belong
      // to the first branch only without changing what matches.
      auto whole = regex::Regex::compile("(?:[^a]{0})" + pattern, ml);
      ASSERT_TRUE(lines.has_value() && whole.has_value()) << pattern;
      for (const auto& subject : subjects) {
        SCOPED_TRACE(pattern + " in " + subject);
        ASSERT_EQ(dump(*lines, subject), dump(*whole, subject));
      }
    }
  }
}

}  // namespace
