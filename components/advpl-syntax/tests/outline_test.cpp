/*
 * Checks the outline, the list of declarations found in a source, by rendering it as text and
 * comparing it with the expected text. A table covers how names, parameters and positions are
 * read, including lists that are left open. Further tests call the parameter joiner directly,
 * compare the text and token entry points, and run a long source in which no list is closed.
 */
#include "advpl-syntax/outline.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outline_internal.hpp"

namespace {

// Items as "kind name(p1|p2)@line:column", one per line.
std::string dump(std::string_view src, bool tlpp = false) {
  std::string out;
  for (const advpl_syntax::OutlineItem& item : advpl_syntax::outline(src, tlpp)) {
    out += item.kind;
    out += ' ';
    out += item.name;
    out += '(';
    for (size_t i = 0; i < item.params.size(); ++i) {
      // A comma would be ambiguous, because a parameter can contain one, as in `nVal := Max(1,
      // 2)`. Bars inside a code block have blanks around them, so they differ from this separator.
      if (i > 0) out += '|';
      out += item.params[i];
    }
    out += ")@" + std::to_string(item.line) + ":" + std::to_string(item.column) + "\n";
  }
  return out;
}

TEST(Outline, Table) {
  struct Case {
    std::string_view name, src, want;
    bool tlpp = false;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"no declarations", "x := 1\nReturn x", ""},
      {"user function", "User Function Teste(cPar1, nPar2)", "function Teste(cPar1|nPar2)@1:15\n"},
      {"empty parameter not kept", "Static Function Foo()", "function Foo()@1:17\n"},
      {"no parentheses", "Function Foo", "function Foo()@1:10\n"},
      {"continued over line", "Function X(a, ;\nb)", "function X(a|b)@1:10\n"},
      {"nested call", "Function Y(nVal := Max(1, 2))", "function Y(nVal := Max(1, 2))@1:10\n"},
      {"braces and bars", "Function Z(aList := {1, 2}, bBlock := {|x| x})",
       "function Z(aList := { 1, 2 }|bBlock := { | x | x })@1:10\n"},
      {"comment inside list", "Function W(a /* first */, b)", "function W(a|b)@1:10\n"},
      {"comment before paren", "Function V /* x */ (a)", "function V(a)@1:10\n"},
      {"class", "CLASS Pessoa FROM Base", "class Pessoa()@1:7\n"},
      {"method and class", "METHOD New(cNome) CLASS Pessoa",
       "method New(cNome)@1:8\nclass Pessoa()@1:25\n"},
      {"main", "FUNCTION Main()", "function Main()@1:10\n"},
      {"namespace", "NAMESPACE minha.app", "declaration minha()@1:11\n", true},
      {"interface", "INTERFACE IFoo", "declaration IFoo()@1:11\n", true},
      {"procedure", "PROCEDURE Foo()", ""},
      {"try is identifier", "FUNCTION Try(a)", "function a()@1:14\n"},
      {"keyword inside params", "Function A(x As Character) ; Class B",
       "function A(x As Character)@1:10\nclass B()@1:36\n"},
      {"unclosed list takes the rest", "Function Q(a,\nb := 1\nReturn",
       "function Q(a|b := 1 Return)@1:10\n"},
      {"unclosed list stops at next declaration", "Function Q(a\nFunction R(b)\nReturn",
       "function Q(a Function)@1:10\nfunction R(b)@2:10\n"},
      {"stray closers at depth 0", "Function S(a], b)", "function S(a ]|b)@1:10\n"},
      {"column counts characters", "/* ação */ Function Ç()", "function Ç()@1:21\n"},
      {"name is last token", "Function", ""},
      {"lower-case keywords", "static function foo(a)", "function foo(a)@1:17\n"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure, as all rows share one assertion.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dump(c.src, c.tlpp), c.want);
  }
}

// Parts are tokens without their original spacing, so blanks are rebuilt: none inside round
// brackets or before a comma, one after it. No parts means no parameter, which is how `Foo()` gets
// an empty list.
TEST(PushOutlineParam, TidiesBlanksAroundBracketsAndCommas) {
  struct Case {
    std::vector<std::string_view> parts;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{}, {}},
      {{"a"}, {"a"}},
      {{"f", "(", "x", ",", "y", ")"}, {"f(x, y)"}},
      {{"a", "(", "(", "b", ")", ")"}, {"a((b))"}},
      {{"x", ":=", "{", "|", "y", "|", "y", "}"}, {"x := { | y | y }"}},
  };
  for (const Case& c : cases) {
    // Works on a copy because the call empties the vector it is given, and the table is const.
    std::vector<std::string_view> parts = c.parts;
    std::vector<std::string> params;
    advpl_syntax::push_outline_param(parts, params);
    EXPECT_EQ(params, c.want);
    // The emptied vector lets a caller collect the next parameter in the same buffer.
    EXPECT_TRUE(parts.empty());
  }
  // An existing list is appended to.
  std::vector<std::string_view> parts{"b"};
  std::vector<std::string> params{"a"};
  advpl_syntax::push_outline_param(parts, params);
  EXPECT_EQ(params, (std::vector<std::string>{"a", "b"}));
}

// The source has a line comment and one inside the parameter list, so the token overload must cope
// with whatever the tokenizer yields for them.
TEST(Outline, TokensOverloadMatchesTextOverload) {
  std::string_view src = "// c\nUser Function A(x /* y */, z)\nMethod B() Class C";
  std::vector<advpl_syntax::Token> tokens = advpl_syntax::tokenize(src, false);
  auto a = advpl_syntax::outline(src, false);
  auto b = advpl_syntax::outline_tokens(src, tokens);
  // Both sizes are fatal checks, since the loop indexes the two results together. The three items
  // are A, B and the C of the CLASS clause.
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].params, b[i].params);
    EXPECT_EQ(a[i].kind, b[i].kind);
  }
}

TEST(Outline, ManyUnclosedDeclarationsStayLinear) {
  std::string src;
  // If an open list were read to the end of the text, the work would grow with the square of the
  // number of declarations.
  for (int i = 0; i < 20000; ++i) src += "Function F" + std::to_string(i) + "(a, b\n";
  auto items = advpl_syntax::outline(src, false);
  ASSERT_EQ(items.size(), 20000u);
  // The first list stops at the next declaration after taking its keyword. The last one has no
  // declaration after it, so its second parameter is plain `b`.
  EXPECT_EQ(items[0].params, (std::vector<std::string>{"a", "b Function"}));
  EXPECT_EQ(items.back().params, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
