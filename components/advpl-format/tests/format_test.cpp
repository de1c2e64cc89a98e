#include "advpl-format/format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "format_internal.hpp"
#include "testing/pieces.hpp"

namespace {

using advpl_format::FormatOptions;
using advpl_format::format_source;

// Joins lines with LF and a final LF: the expected output of the default options.
std::string lines(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) {
    out.append(p);
    // The LF follows each part, the last one included, so an empty part becomes a blank line: "a",
    // "", "b" gives "a\n\nb\n".
    out.push_back('\n');
  }
  return out;
}

// Runs the formatter where success is expected. A failure is recorded but does not stop the test:
// the caller gets an empty string and its own comparison then usually fails too.
std::string fmt(std::string_view text, FormatOptions options = {}) {
  auto out = format_source(text, options);
  // The streamed operand is evaluated only when the expectation fails, so error() is not called on
  // a result that holds a value.
  EXPECT_TRUE(out.has_value()) << out.error();
  return out.has_value() ? std::move(out).value() : std::string();
}

// The input has no indentation at all, so every leading blank in the wanted text comes from the
// block stack. In the Else branch Do Case stands at level 2 (4 spaces), its Case at level 3 and
// the arm's body at level 4 (8 spaces). EndCase drops both the arm and the Do Case, returning to
// 4. The second header goes back to column 0 although no closer ended the first routine.
TEST(FormatSource, RoutineWithIfAndDoCase) {
  const std::string input = lines({
      "User Function Teste(a, b)", "Local x := 1", "If x > 0", "x++", "ElseIf x < 0", "x--", "Else",
      "Do Case", "Case x == 1", "ConOut('um')", "Otherwise", "ConOut('outro')", "EndCase", "EndIf",
      "Return x", "Static Function Dois()",
  });
  EXPECT_EQ(fmt(input), lines({
                            "User Function Teste(a, b)",
                            "  Local x := 1",
                            "  If x > 0",
                            "    x++",
                            "  ElseIf x < 0",
                            "    x--",
                            "  Else",
                            "    Do Case",
                            "      Case x == 1",
                            "        ConOut('um')",
                            "      Otherwise",
                            "        ConOut('outro')",
                            "    EndCase",
                            "  EndIf",
                            "  Return x",
                            "Static Function Dois()",
                        }));
}

// The same Method line plays two roles: between Class and EndClass it is a declaration and adds no
// level, while after EndClass it heads a routine whose body is indented.
TEST(FormatSource, ClassBodyAndMethods) {
  const std::string input = lines({
      "Class Pessoa From Base", "Data cNome", "Method New(cNome) Constructor", "EndClass", "",
      "Method New(cNome) Class Pessoa", "::cNome := cNome", "Return Self",
  });
  EXPECT_EQ(fmt(input), lines({
                            "Class Pessoa From Base",
                            "  Data cNome",
                            "  Method New(cNome) Constructor",
                            "EndClass",
                            "",
                            "Method New(cNome) Class Pessoa",
                            "  ::cNome := cNome",
                            "  Return Self",
                        }));
}

// Each row isolates one rule under the default options: two spaces per level, trailing blanks
// trimmed, LF line ends and one final LF. Several rows add a plain line such as y() after the
// construct, because only the indentation of what follows shows whether a block was opened or
// closed.
TEST(FormatSource, LineRules) {
  struct Case {
    std::string_view name, input, want;
  };
  // Adjacent literals are joined by the language. The break in "Do\xC2\xA0" "Case" is needed: a
  // hex escape takes every hex digit after it, so an unbroken \xA0Case would swallow the "Ca".
  const Case cases[] = {
      {"sequence and try line up",
       "Function F()\nBegin Sequence\nx()\nRecover Using oErr\ny()\nEnd Sequence\nTry\na()\nCatch oE\nb()\nEndTry\n",
       "Function F()\n  Begin Sequence\n    x()\n  Recover Using oErr\n    y()\n  End Sequence\n  Try\n    a()\n"
       "  Catch oE\n    b()\n  EndTry\n"},
      {"continuation lines copied",
       "Function F()\nLocal a := 1 + ;\n      2 + ;\n   3\nReturn a\n",
       "Function F()\n  Local a := 1 + ;\n      2 + ;\n   3\n  Return a\n"},
      {"comma inside a comment continues", "Function F()\nx := 1 // fim,\n      y\nz\n",
       "Function F()\n  x := 1 // fim,\n      y\n  z\n"},
      {"blank line ends a continuation", "Function F()\nx := 1 + ;\n\n    y\n",
       "Function F()\n  x := 1 + ;\n\n  y\n"},
      {"directive to column 0", "Function F()\n  #ifdef TOP\nx()\n#endif\n",
       "Function F()\n#ifdef TOP\n  x()\n#endif\n"},
      {"lone hash is indented like a comment", "Function F()\n#\n", "Function F()\n  #\n"},
      {"comments indented", "Function F()\n// note\n/* a\nIf x\n*/\nx()\n",
       "Function F()\n  // note\n  /* a\n  If x\n  */\n  x()\n"},
      {"keyword glued to a parenthesis opens nothing", "Function F()\nIf(a > 0)\nEndIf\nx()\n",
       "Function F()\n  If(a > 0)\nEndIf\nx()\n"},
      {"EndWhile is no closer", "Function F()\nWhile a > 0\na--\nEndWhile\nx()\nFunction G()\n",
       "Function F()\n  While a > 0\n    a--\n    EndWhile\n    x()\nFunction G()\n"},
      {"protected class is a plain block", "Protected Class Foo\nMethod Bar()\nx()\n",
       "Protected Class Foo\n  Method Bar()\n    x()\n"},
      {"static method inside class is a routine",
       "Class A\nStatic Method Bar()\nx()\nMethod Baz()\nEndClass\n",
       "Class A\n  Static Method Bar()\n    x()\n  Method Baz()\n  EndClass\n"},
      {"routine closer drops what is open", "Function X()\nIf a\nx := 1\nEndFunction\ny()\n",
       "Function X()\n  If a\n    x := 1\nEndFunction\ny()\n"},
      {"closers on an empty stack", "  END\n    EndIf\n", "END\nEndIf\n"},
      {"routine closer without routine keeps the level", "If a\nEndFunction\n", "If a\n  EndFunction\n"},
      {"middle at level 0", "  Else\n", "Else\n"},
      {"case outside do case is ordinary", "Function F()\nCase x\ny()\n", "Function F()\n  Case x\n  y()\n"},
      {"endcase after arms", "Do Case\nCase a\nx()\nEnd\ny()\n", "Do Case\n  Case a\n    x()\nEnd\ny()\n"},
      {"do while and for", "Do While .T.\nFor i := 1 To 3\nx()\nNext\nEndDo\n",
       "Do While .T.\n  For i := 1 To 3\n    x()\n  Next\nEndDo\n"},
      {"keywords in strings are not seen", "x := \"If \" + 'EndIf'\ny()\n", "x := \"If \" + 'EndIf'\ny()\n"},
      {"doubled quote stays inside the string", "x := 'a''If'\ny()\n", "x := 'a''If'\ny()\n"},
      {"block comment across blank and directive lines", "/* If\n\n#if\nIf */\nx()\n",
       "/* If\n\n#if\nIf */\nx()\n"},
      // The comment state is followed past the two words that the rules read.
      {"block comment opened after the second word", "x := 1 /* If\nIf */\ny()\n", "x := 1 /* If\nIf */\ny()\n"},
      {"comment opener inside a later string", "x := 'a /*' + 1\nIf a\ny()\nEndIf\n",
       "x := 'a /*' + 1\nIf a\n  y()\nEndIf\n"},
      {"comment opener after a line comment", "x := 1 // /*\nIf a\ny()\nEndIf\n",
       "x := 1 // /*\nIf a\n  y()\nEndIf\n"},
      {"comment opener after &&", "x := 1 && /*\nIf a\ny()\nEndIf\n", "x := 1 && /*\nIf a\n  y()\nEndIf\n"},
      {"comment closed and reopened on one line", "/* a */ x := 1 /* b\nIf */\ny()\n",
       "/* a */ x := 1 /* b\nIf */\ny()\n"},
      {"strings and comments separate words", "Do'x'Case\nCase a\nEndCase\nDo/**/Case\nCase b\nEndCase\n",
       "Do'x'Case\n  Case a\nEndCase\nDo/**/Case\n  Case b\nEndCase\n"},
      {"non-ASCII white space separates words", "Do\xC2\xA0" "Case\nCase a\nEndCase\n",
       "Do\xC2\xA0" "Case\n  Case a\nEndCase\n"},
      {"trailing semicolon word", "EndIf;\nx\n", "EndIf;\nx\n"},
      {"empty lines kept, trailing removed", "\n\na\n\n\n\nb\n\n\n", "\n\na\n\n\n\nb\n"},
      {"whitespace-only line becomes empty", "If a\n   \t\nEndIf\n", "If a\n\nEndIf\n"},
      {"crlf becomes lf", "If a\r\nx\r\nEndIf\r\n", "If a\n  x\nEndIf\n"},
      // The compiler closes a string at the end of its line: the blanks there are its value.
      {"blanks after a string open at the line end stay",
       "Function F()\ncQuery := \"SELECT A1_COD   \r\ncQuery += \"FROM SA1010\"  \n",
       "Function F()\n  cQuery := \"SELECT A1_COD   \n  cQuery += \"FROM SA1010\"\n"},
      {"a string open after a continuing word", "cQuery := \"SELECT *  \ncQuery += \"FROM SA1010\"\n",
       "cQuery := \"SELECT *  \ncQuery += \"FROM SA1010\"\n"},
      {"open string after a doubled quote, comment marks inside", "x := 'a'' // b \t\ny := \"/* \ny()\n",
       "x := 'a'' // b \t\ny := \"/* \ny()\n"},
      {"CRs after a string open at the line end go", "x := \"abc \r\r\r\ny()\r\n", "x := \"abc \ny()\n"},
      {"open string on a continuation line", "x := 1 + ;\n   'abc  \nIf a  \n",
       "x := 1 + ;\n   'abc  \nIf a\n"},
      {"blanks after a closed string or in a comment go", "x := 'a'  \n/* 'b  \n*/ \n",
       "x := 'a'\n/* 'b\n*/\n"},
      {"empty text", "", "\n"},
  };
  for (const Case& c : cases) {
    // Adds the row's name to failures inside this iteration; without it they would all point at
    // the same line. EXPECT_EQ lets the remaining rows run after a mismatch.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fmt(c.input), c.want);
  }
}

TEST(FormatSource, Options) {
  FormatOptions tabs;
  tabs.use_tabs = true;
  // The width has no effect with tabs: the wanted text has one tab per level, not seven.
  tabs.indent_width = 7;
  EXPECT_EQ(fmt("If a\nIf b\nx\n", tabs), "If a\n\tIf b\n\t\tx\n");

  FormatOptions four;
  four.indent_width = 4;
  EXPECT_EQ(fmt("If a\nx\n", four), "If a\n    x\n");

  FormatOptions no_newline;
  no_newline.final_newline = false;
  // Without the final LF the blank lines at the end go as well, so the output stops right after
  // the last text.
  EXPECT_EQ(fmt("If a\nx\n\n", no_newline), "If a\n  x");
  // The default options turn the same empty text into a single LF.
  EXPECT_EQ(fmt("", no_newline), "");

  FormatOptions keep_blanks;
  keep_blanks.trim_trailing_whitespace = false;
  // Keeping trailing blanks does not keep the leading ones: " x " is indented anew to two spaces
  // and retains only the blank after it. The last line, made of blanks alone, still goes as a
  // trailing empty line.
  EXPECT_EQ(fmt("If a  \n x \n   \n", keep_blanks), "If a  \n  x \n");
}

TEST(FormatSource, UppercaseKeywords) {
  FormatOptions upper;
  upper.uppercase_keywords = true;
  struct Case {
    std::string_view input, want;
  };
  // These rows mark what the option leaves as written: ordinary names, comment text, string
  // contents, .t. and also try, although TRY opens a block for the line rules.
  const Case cases[] = {
      {"user function teste()\n", "USER FUNCTION teste()\n"},
      {"if x // if\n", "IF x // if\n"},
      {"try\n", "try\n"},
      {"x := .t.\n", "x := .t.\n"},
      {"x := 'if'\n", "x := 'if'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(fmt(c.input, upper), c.want);
  }
  // Upper-casing happens before the line rules, so a final "And" continues the line.
  EXPECT_EQ(fmt("If a\nx := b and\n   c\n", upper), "IF a\n  x := b AND\n   c\n");
  // Without the option "And" stays in mixed case, which is not one of the continuing words. The
  // next line is therefore formatted normally and its three blanks become the two of level 1;
  // above, after "AND", all three were copied.
  EXPECT_EQ(fmt("If a\nx := b And\n   c\n"), "If a\n  x := b And\n  c\n");
}

TEST(FormatSource, MalformedBytesAndNulDoNotBreakAnything) {
  using namespace std::string_literals;
  // The s suffix matters: it builds a std::string of the literal's full length, whereas a plain
  // literal would be cut at the NUL when converted to string_view and the rest would go untested.
  EXPECT_EQ(fmt("If a\n\xFF\xFE x\0y\nEndIf\n"s), "If a\n  \xFF\xFE x\0y\nEndIf\n"s);
}

std::string repeat(std::string_view line, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += line;
  return out;
}

// Pins the limit from both sides: 1024 open levels pass and 1025 fail. What counts is the depth at
// one moment, not the number of blocks in the text.
TEST(FormatSource, MoreThan1024OpenBlocksFail) {
  struct Case {
    std::string name;
    // Owns its text because the inputs are built at run time by repeat; a string_view here would
    // refer to a temporary that is gone before the loop reads it.
    std::string input;
    bool fails;
  };
  // A routine body takes one level, so it leaves room for 1023 Ifs. Do Case and its arm take two,
  // so 512 pairs fill the 1024 and one more If fails. Three routines of 1000 Ifs pass because each
  // header drops the previous levels, leaving at most 1001 open.
  const Case cases[] = {
      {"1024 Ifs", repeat("If a\n", 1024) + "x\n", false},
      {"1025 Ifs", repeat("If a\n", 1025) + "x\n", true},
      {"routine and 1023 Ifs", "User Function X()\n" + repeat("If a\n", 1023), false},
      {"routine and 1024 Ifs", "User Function X()\n" + repeat("If a\n", 1024), true},
      // A case arm is a level of its own.
      {"512 Do Case arms", repeat("Do Case\nCase a\n", 512), false},
      {"512 Do Case arms and an If", repeat("Do Case\nCase a\n", 512) + "If a\n", true},
      {"closed blocks do not add up", repeat("If a\nEndIf\n", 3000), false},
      {"a routine header cuts the stack", repeat("Function F()\n" + repeat("If a\n", 1000), 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = format_source(c.input, FormatOptions{});
    if (c.fails) {
      // ASSERT leaves the test here on an unexpected success, since the next line reads error(),
      // which needs a failed result.
      ASSERT_FALSE(out.has_value());
      EXPECT_EQ(out.error(), "fonte com mais de 1024 níveis de blocos abertos");
    } else {
      EXPECT_TRUE(out.has_value()) << out.error();
    }
  }
  // At the limit the deepest line is indented 1024 levels.
  auto deepest = format_source(repeat("If a\n", 1024) + "x\n", FormatOptions{});
  ASSERT_TRUE(deepest.has_value());
  // 1024 levels at two spaces make 2048. The leading LF in the suffix makes the check exact: a
  // deeper indentation would put a space where the LF must be.
  EXPECT_TRUE(deepest->ends_with("\n" + std::string(2048, ' ') + "x\n"));
}

TEST(FormatSource, PiecesJoinToTheWholeResultAndARefusalStops) {
  // Over a mebibyte of output, so that it comes in several pieces, with empty lines at the end
  // that must not go out and a last line whose LF depends on final_newline.
  const std::string body = "User Function X()\n" + repeat("If a\n", 200) + repeat("x\n\n", 4000) + "fim\n\n\n";
  for (bool final_newline : {true, false}) {
    SCOPED_TRACE(final_newline ? "final newline" : "no final newline");
    FormatOptions options;
    options.final_newline = final_newline;
    std::string want = "User Function X()\n";
    for (std::size_t level = 1; level <= 200; ++level) want += std::string(2 * level, ' ') + "If a\n";
    want += repeat(std::string(402, ' ') + "x\n\n", 4000) + std::string(402, ' ') + "fim";
    if (final_newline) want += "\n";
    test_support::Pieces pieces;
    auto made = format_source(body, options, pieces.sink());
    ASSERT_TRUE(made.has_value()) << made.error();
    EXPECT_GT(pieces.list.size(), 1u);
    EXPECT_EQ(pieces.joined(), want);
    EXPECT_EQ(format_source(body, options).value(), want);

    std::size_t offered = 0;
    auto refused = format_source(body, options, [&offered](std::string_view) {
      ++offered;
      return false;
    });
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "");
    EXPECT_EQ(offered, 1u);
  }
}

TEST(IsContinued, Cases) {
  struct Case {
    std::string_view line;
    bool want;
  };
  // A final "," or ";" counts even when glued to the text, but an operator or logical word must
  // stand alone between white space: "a +" continues and "a+" does not. Only the all-upper and
  // all-lower spellings of the logical words match. Blanks at the end are ignored, and comments
  // are not recognized, so "// fim," continues.
  const Case cases[] = {
      {"a,", true},           {"a ;  ", true},       {"x := a AND", true},   {"x := a and", true},
      {"x := a OR", true},    {"x := a or", true},   {"x := a &&", true},    {"x := a ||", true},
      {"x := a +", true},     {"x := a -", true},    {"x := a *", true},     {"x := a /", true},
      {"x := 1 // fim,", true}, {"x := a + ; // resto", false}, {"x := a .AND.", false},
      {"x := a And", false},  {"x := a+", false},    {"", false},            {"+", true},
      {"x := a\xC2\xA0+", true},  // NO-BREAK SPACE separates words
      {"x := a\xA0+", false},      // a stray 0xA0 byte does not
      {"x := a \xC3\xA9+", false}, {"x := aAND", false},  {"x := a ANDOR", false}, {"AND", true},
      {"x := a ||\t ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(advpl_format::is_continued(c.line), c.want);
  }
}

TEST(OpensBlock, Cases) {
  using W = std::optional<std::string_view>;
  struct Case {
    // An empty optional stands for a word the line does not have, as in a lone "Try".
    W w0, w1;
    bool want;
  };
  // The words are given already upper-cased. BEGIN and DO are tried with the second word that
  // decides them. "IF(A" is what normalized_words makes of "If(a", so a keyword glued to its
  // parenthesis opens nothing. METHOD opens here regardless of place; the function sees two words
  // only, so the exception inside a class body has to be made outside it.
  const Case cases[] = {
      {"IF", {}, true},          {"FOR", "I", true},        {"TRY", {}, true},       {"WHILE", {}, true},
      {"BEGIN", "SEQUENCE", true}, {"BEGIN", "TRANSACTION", true}, {"CLASS", {}, true},
      {"METHOD", {}, true},      {"FUNCTION", {}, true},    {"PROPERTY", {}, true},  {"NAMESPACE", {}, true},
      {"INTERFACE", {}, true},   {"DO", "WHILE", true},     {"DO", "CASE", true},    {"DO", {}, false},
      {"DO", "X", false},        {{}, {}, false},           {"ENDIF", {}, false},    {"IF(A", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w0.value_or("<none>") << ' ' << c.w1.value_or("<none>"));
    EXPECT_EQ(advpl_format::opens_block(c.w0, c.w1), c.want);
  }
}

TEST(NormalizedWords, Cases) {
  struct Case {
    std::string_view text;
    std::vector<std::string> want;
  };
  // Stripping touches only the ends of a word: "If(a" keeps its inner parenthesis, while "0)"
  // becomes "0" and parts such as ":=" or "--" vanish. Non-ASCII letters count as letters and are
  // not stripped, yet keep their case, hence "AçãO_1". The literal after \x83 is split because "b"
  // would be read as another hex digit.
  const Case cases[] = {
      {"::cNome := cNome", {"CNOME", "CNOME"}},
      {"EndIf;", {"ENDIF"}},
      {"If(a > 0)", {"IF(A", "0"}},
      {"  ", {}},
      {"ação_1 -- ÉCOLE", {"AçãO_1", "ÉCOLE"}},
      {"a\xE2\x80\x83" "b", {"A", "B"}},  // EM SPACE splits words
      {"a'b //c &&d", {"A'B", "C", "D"}},  // a plain text has no strings or comments
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Comparing whole vectors checks the order and number of the words too, so an empty part that
    // was not dropped would fail.
    EXPECT_EQ(advpl_format::normalized_words(c.text), c.want);
  }
}

}  // namespace
