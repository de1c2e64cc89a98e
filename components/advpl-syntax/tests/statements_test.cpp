#include "advpl-syntax/statements.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "statements_internal.hpp"

namespace {

using advpl_syntax::Statement;

// Statements as "tok tok tok | tok tok", each token's text as written.
std::string dump(std::string_view src, bool tlpp = false) {
  // Comments go before grouping, so in "a := 1 + ; // resto" the semicolon is the last token of
  // its line. The vector is named because the statements below view its tokens.
  std::vector<advpl_syntax::Token> tokens =
      advpl_syntax::without_comments(advpl_syntax::tokenize(src, tlpp));
  std::string out;
  for (const Statement& s : advpl_syntax::group_statements(src, tokens)) {
    if (!out.empty()) out += " | ";
    for (size_t i = 0; i < s.tokens.size(); ++i) {
      if (i > 0) out += ' ';
      out += advpl_syntax::token_text(s.tokens[i], src);
    }
  }
  return out;
}

TEST(GroupStatements, Table) {
  struct Case {
    std::string_view name, src, want;
    bool tlpp = false;
  };
  // A semicolon that continues a statement stays among its tokens, while one that separates is
  // dropped: "a := 1 + ;\n2" gives one statement with ";" inside, "a := 1; b := 2" gives two
  // without it.
  const Case cases[] = {
      {"empty", "", ""},
      {"comments only", "// nada\n/* x */", ""},
      {"semicolon separates", "a := 1; b := 2", "a := 1 | b := 2"},
      {"line end separates", "a := 1\nb := 2", "a := 1 | b := 2"},
      {"operator continues", "a := 1 + ;\n2", "a := 1 + ; 2"},
      {"statement keyword ends", "x := Foo() ;\nReturn x", "x := Foo ( ) | Return x"},
      {"identifier continues", "x := Foo() ;\nnTotal++", "x := Foo ( ) ; nTotal ++"},
      {"static continues", "x := Foo() ;\nStatic Function Bar()",
       "x := Foo ( ) ; Static Function Bar ( )"},
      {"logical operator continues", "lOk := lA .and. ;\nIf(lB, 1, 2)",
       "lOk := lA .and. ; If ( lB , 1 , 2 )"},
      {"close bracket does not continue", "x := (1) ;\nIf y", "x := ( 1 ) | If y"},
      {"beginsql always ends", "cSql := 'x' + ;\nBeginSql alias T1",
       "cSql := 'x' + | BeginSql alias T1"},
      {"endsql always ends", "x := 1 ;\nendsql", "x := 1 | endsql"},
      {"if then statement", "If lOk ; x := 1", "If lOk | x := 1"},
      {"leading semicolon", "; x := 1", "x := 1"},
      {"lone semicolons", "a ; ; b", "a | b"},
      {"final semicolon stays", "x := 1 ;", "x := 1 ;"},
      {"directive carries on", "#xcommand FOO => ;\nBar()", "#xcommand FOO => ; Bar ( )"},
      {"directive does not split", "#define A 1 ; #define B 2", "#define A 1 ; #define B 2"},
      {"directive carries on over keyword", "#xtranslate X ;\nReturn", "#xtranslate X ; Return"},
      {"comment between lines", "a := 1 + ; // resto\n2", "a := 1 + ; 2"},
      {"try identifier off", "x := 1 ;\nTry", "x := 1 ; Try"},
      {"try keyword on", "x := 1 ;\nTry", "x := 1 | Try", true},
      {"blank lines after semicolon", "a := ;\n\n\nb", "a := ; b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dump(c.src, c.tlpp), c.want);
  }
}

TEST(GroupStatements, WordsAreUpperCasedForWordKindsOnly) {
  struct Case {
    std::string_view src;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"oObj:New('abc')", {"OOBJ", ":", "NEW"}},
      {"Local cNome := 'Ana'", {"LOCAL", "CNOME", ":="}},
      {"'abc' + 0x1f", {"'abc'", "+", "0x1f"}},
      {"&cMac.", {"&cMac", "."}},
      {"#ifdef TOP", {"#ifdef", "TOP"}},
      {"a := 1 + ;\n2", {"A", ":=", "1"}},
      {"x", {"X"}},
      {"l := .t.", {"L", ":=", ".t."}},
      {"Local c As Character", {"LOCAL", "C", "AS"}},
      {"ação := 1", {"AçãO", ":=", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    std::vector<advpl_syntax::Token> tokens = advpl_syntax::tokenize(c.src, false);
    std::vector<Statement> statements = advpl_syntax::group_statements(c.src, tokens);
    ASSERT_EQ(statements.size(), 1u);
    const advpl_syntax::StatementWords& words = statements[0].words;
    EXPECT_EQ(std::vector<std::string>(words.begin(), words.end()), c.want);
    EXPECT_EQ(advpl_syntax::statement_words(statements[0].tokens, c.src), c.want);
  }
}

TEST(GroupStatements, TokensPointIntoTheCallersList) {
  std::string_view src = "a := 1 + ;\n2\nb";
  std::vector<advpl_syntax::Token> tokens = advpl_syntax::tokenize(src, false);
  std::vector<Statement> statements = advpl_syntax::group_statements(src, tokens);
  ASSERT_EQ(statements.size(), 2u);
  // The first statement takes a, :=, 1, +, ; and 2, six tokens, so b starts at index 6. Equal data
  // pointers prove views rather than copies.
  EXPECT_EQ(statements[0].tokens.size(), 6u);
  EXPECT_EQ(statements[0].tokens.data(), tokens.data());
  EXPECT_EQ(statements[1].tokens.data(), tokens.data() + 6);
}

std::vector<std::uint32_t> sorted_lines(std::string_view src, bool tlpp = false) {
  auto set = advpl_syntax::directive_lines(src, tlpp);
  std::vector<std::uint32_t> lines(set.begin(), set.end());
  // Sorted so that the comparison does not depend on the order in which the set is iterated.
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(DirectiveLines, CoversEveryLineOfADirectiveStatement) {
  using Lines = std::vector<std::uint32_t>;
  EXPECT_EQ(sorted_lines(""), Lines{});
  EXPECT_EQ(sorted_lines("User Function X()\nReturn"), Lines{});
  EXPECT_EQ(sorted_lines("#define LIMITE 10\nUser Function X()"), Lines{1});
  // The extra parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ(sorted_lines("#xcommand FOO => ;\nBar()"), (Lines{1, 2}));
  // A comment-only line inside a continued directive is covered too.
  EXPECT_EQ(sorted_lines("x := 1\n#xcommand FOO => ;\n// nota\nFunction Bar()\ny := 2"),
            (Lines{2, 3, 4}));
  EXPECT_EQ(sorted_lines("#ifdef A\nx\n#endif"), (Lines{1, 3}));
}

}  // namespace
