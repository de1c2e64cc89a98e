/*
 * Pins how source text splits into tokens, with their kinds and positions. Most tests render the
 * token list as one string through `dump` and compare it with a table, so a case checks kind,
 * text, line and column together. The later tests call `tokenize` directly: one runs through the
 * keyword lists in both modes, and two feed awkward bytes and random sources to check that tokens
 * stay in order, never overlap and leave only blanks uncovered.
 */
#include "advpl-syntax/lexer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "advpl-syntax/encoding.hpp"
#include "lexer_internal.hpp"

namespace {

using advpl_syntax::Token;
using advpl_syntax::TokenKind;
using advpl_syntax::tokenize;

// The labels are indexed by the enumerator's value, so their order must match the declaration of
// TokenKind. An enumerator inserted in the middle would shift every later label, and one appended
// without a label would read past the array. Unlike `token_kind_name`, the labels tell line
// comments from block comments.
const char* kind_label(TokenKind kind) {
  static const char* const labels[] = {"LineComment", "BlockComment", "String",   "Number",
                                       "Logical",     "Keyword",      "Type",     "Directive",
                                       "Operator",    "Punctuation",  "Identifier", "Function",
                                       "Macro"};
  return labels[static_cast<int>(kind)];
}

// One "Kind'text'@line:column" per token, separated by blanks; control characters escaped.
std::string dump(std::string_view src, bool tlpp = false) {
  // The source "a=b" gives "Identifier'a'@1:1 Operator'='@1:2 Identifier'b'@1:3". Other control
  // bytes, NUL among them, pass through raw, so an expected string has to contain them as they
  // are.
  std::string out;
  for (const Token& t : tokenize(src, tlpp)) {
    if (!out.empty()) out += ' ';
    out += kind_label(t.kind);
    out += '\'';
    for (char c : advpl_syntax::token_text(t, src)) {
      if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else if (c == '\t') out += "\\t";
      else if (c == '\f') out += "\\f";
      else out += c;
    }
    out += "'@" + std::to_string(t.line) + ":" + std::to_string(t.column);
  }
  return out;
}

// `src` is a std::string rather than a pointer so that a source can hold a NUL byte.
struct Case {
  const char* name;
  std::string src;
  std::string want;
};

void run_cases(const std::vector<Case>& cases, bool tlpp) {
  for (const Case& c : cases) {
    // Names the failing row, since all rows share the one EXPECT below.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dump(c.src, tlpp), c.want);
  }
}

// Columns count characters, not bytes: the word before ":=" takes six bytes but four characters,
// so with the blank the operator stands at column 6. A tab or a CR adds one column and only LF
// starts a new line. A line comment stops before the LF and so keeps the CR of a CR LF in its
// text.
TEST(Lexer, BlanksAndPositions) {
  run_cases({
      {"empty", "", ""},
      {"blanks only", " \t\r\n \n", ""},
      {"comment keeps CR", "If x // note\r\nEndIf",
       "Keyword'If'@1:1 Identifier'x'@1:4 LineComment'// note\\r'@1:6 Keyword'EndIf'@2:1"},
      {"tab is one column", "\tx", "Identifier'x'@1:2"},
      {"columns count characters", "a\xC3\xA7\xC3\xA3o := 1",
       "Identifier'a\xC3\xA7\xC3\xA3o'@1:1 Operator':='@1:6 Number'1'@1:9"},
      {"CR counts a column", "a\r b", "Identifier'a'@1:1 Identifier'b'@1:4"},
      {"after a block comment", "/* \xC3\xA9\n\xC3\xA9 */ x",
       "BlockComment'/* \xC3\xA9\\n\xC3\xA9 */'@1:1 Identifier'x'@2:6"},
  }, false);
}

TEST(Lexer, StringsAndComments) {
  run_cases({
      {"doubled quote", "cMsg := \"It\"\"s\"",
       "Identifier'cMsg'@1:1 Operator':='@1:6 String'\"It\"\"s\"'@1:9"},
      {"other quote inside", "'a\"b' \"c'd\"", "String''a\"b''@1:1 String'\"c'd\"'@1:7"},
      {"unterminated at LF", "'abc\nx", "String''abc'@1:1 Identifier'x'@2:1"},
      {"unterminated at CR LF", "'abc\r\nx", "String''abc'@1:1 Identifier'x'@2:1"},
      {"lone CR stays inside", "'a\rb'", "String''a\\rb''@1:1"},
      {"unterminated at end", "\"abc", "String'\"abc'@1:1"},
      {"lone quote at end", "'", "String'''@1:1"},
      {"brackets are not strings", "[a]",
       "Punctuation'['@1:1 Identifier'a'@1:2 Punctuation']'@1:3"},
      {"unclosed block comment", "/* a\nb", "BlockComment'/* a\\nb'@1:1"},
      {"block comment does not close itself", "/*/ x */y", "BlockComment'/*/ x */'@1:1 Identifier'y'@1:9"},
      {"comments do not nest", "/* /* */ */",
       "BlockComment'/* /* */'@1:1 Operator'*'@1:10 Operator'/'@1:11"},
      {"ampersand comment after code", "x := 1 && resto\ny",
       "Identifier'x'@1:1 Operator':='@1:3 Number'1'@1:6 LineComment'&& resto'@1:8 Identifier'y'@2:1"},
      {"comment at end of text", "//", "LineComment'//'@1:1"},
      {"star at line start is an operator", "* x", "Operator'*'@1:1 Identifier'x'@1:3"},
      {"slash alone and slash-equals", "a / b /= c",
       "Identifier'a'@1:1 Operator'/'@1:3 Identifier'b'@1:5 Operator'/='@1:7 Identifier'c'@1:10"},
  }, false);
}

// A number takes only what completes it, and the rest is lexed afresh. "1e+x" has no digit after
// the sign, so it falls back to the number 1 followed by e, + and x, and "0b102" stops before the
// 2. A dot joins a number only between digits, leaving "1." and ".5" as two tokens each. A dot
// word needs a known word and its closing dot; .And. and .NOT. are Logical like .T. itself.
TEST(Lexer, NumbersDotsMacrosDirectives) {
  run_cases({
      {"exponent", "1.5e-3", "Number'1.5e-3'@1:1"},
      {"hex and binary", "0x1F 0b101 0XaB", "Number'0x1F'@1:1 Number'0b101'@1:6 Number'0XaB'@1:12"},
      {"binary stops at 2", "0b102", "Number'0b10'@1:1 Number'2'@1:5"},
      {"bare 0x", "0x", "Number'0x'@1:1"},
      {"0x then a letter", "0xg", "Number'0x'@1:1 Identifier'g'@1:3"},
      {"no letters after digits", "12abc", "Number'12'@1:1 Identifier'abc'@1:3"},
      {"trailing dot", "1.", "Number'1'@1:1 Punctuation'.'@1:2"},
      {"leading dot", ".5", "Punctuation'.'@1:1 Number'5'@1:2"},
      {"e without digit", "1e", "Number'1'@1:1 Identifier'e'@1:2"},
      {"e sign without digit", "1e+x",
       "Number'1'@1:1 Identifier'e'@1:2 Operator'+'@1:3 Identifier'x'@1:4"},
      {"exponent without fraction", "2E10", "Number'2E10'@1:1"},
      {"logical dot words", ".T. .f. .And. .NOT. .y. .or.",
       "Logical'.T.'@1:1 Logical'.f.'@1:5 Logical'.And.'@1:9 Logical'.NOT.'@1:15 "
       "Logical'.y.'@1:21 Logical'.or.'@1:25"},
      {"not a dot word", ".X.", "Punctuation'.'@1:1 Identifier'X'@1:2 Punctuation'.'@1:3"},
      {"empty dots", "..", "Punctuation'.'@1:1 Punctuation'.'@1:2"},
      {"unclosed dot word", ".T", "Punctuation'.'@1:1 Identifier'T'@1:2"},
      {"words true and false", "True FALSE", "Logical'True'@1:1 Logical'FALSE'@1:6"},
      {"macro then dot", "&cVar.", "Macro'&cVar'@1:1 Punctuation'.'@1:6"},
      {"lone macro", "&(", "Macro'&'@1:1 Punctuation'('@1:2"},
      {"macro takes digits", "&x1", "Macro'&x1'@1:1"},
      {"directive apart", "# define X",
       "Directive'#'@1:1 Keyword'define'@1:3 Identifier'X'@1:10"},
      {"directive word", "#include \"a.ch\"", "Directive'#include'@1:1 String'\"a.ch\"'@1:10"},
      {"hash mid line", "a # b", "Identifier'a'@1:1 Directive'#'@1:3 Identifier'b'@1:5"},
  }, false);
}

// An operator takes two characters when they form a known pair and never three, so "==>" splits
// into "==" and ">". A stray character becomes one Operator token with all its bytes and takes one
// column; form feed and U+00A0 count as strays, not blanks. A non-ASCII digit such as U+0663 may
// continue a word but not start one.
TEST(Lexer, OperatorsAndPunctuation) {
  run_cases({
      {"arrow", "a->b", "Identifier'a'@1:1 Operator'->'@1:2 Identifier'b'@1:4"},
      {"assign", "a:=b", "Identifier'a'@1:1 Operator':='@1:2 Identifier'b'@1:4"},
      {"equal", "a==b", "Identifier'a'@1:1 Operator'=='@1:2 Identifier'b'@1:4"},
      {"not equal", "a!=b", "Identifier'a'@1:1 Operator'!='@1:2 Identifier'b'@1:4"},
      {"single equal", "a=b", "Identifier'a'@1:1 Operator'='@1:2 Identifier'b'@1:3"},
      {"no three-char operators", "==>", "Operator'=='@1:1 Operator'>'@1:3"},
      {"all two-char operators", ":: <> <= >= += -= *= %= ++ -- ** =< =>",
       "Operator'::'@1:1 Operator'<>'@1:4 Operator'<='@1:7 Operator'>='@1:10 Operator'+='@1:13 "
       "Operator'-='@1:16 Operator'*='@1:19 Operator'%='@1:22 Operator'++'@1:25 Operator'--'@1:28 "
       "Operator'**'@1:31 Operator'=<'@1:34 Operator'=>'@1:37"},
      {"code block", "{|x| x + 1}",
       "Punctuation'{'@1:1 Punctuation'|'@1:2 Identifier'x'@1:3 Punctuation'|'@1:4 "
       "Identifier'x'@1:6 Operator'+'@1:8 Number'1'@1:10 Punctuation'}'@1:11"},
      {"punctuation", "(),;[]", "Punctuation'('@1:1 Punctuation')'@1:2 Punctuation','@1:3 "
                                "Punctuation';'@1:4 Punctuation'['@1:5 Punctuation']'@1:6"},
      {"strays", "\f$\xC2\xA0\xC2\xB0\xEF\xBB\xBF",
       "Operator'\\f'@1:1 Operator'$'@1:2 Operator'\xC2\xA0'@1:3 Operator'\xC2\xB0'@1:4 "
       "Operator'\xEF\xBB\xBF'@1:5"},
      {"NUL byte", std::string("a\0b", 3),
       "Identifier'a'@1:1 Operator'" + std::string(1, '\0') + "'@1:2 Identifier'b'@1:3"},
      {"non-ASCII digit cannot start a word", "\xD9\xA3x",
       "Operator'\xD9\xA3'@1:1 Identifier'x'@1:2"},
      {"non-ASCII letters and digits inside words", "_\xC3\xA9\xD9\xA3 \xE4\xB8\xAD",
       "Identifier'_\xC3\xA9\xD9\xA3'@1:1 Identifier'\xE4\xB8\xAD'@1:5"},
  }, false);
}

TEST(Lexer, WordsAndDeclarations) {
  // A declaring keyword sets a flag, and the next name becomes a Function token and uses it up.
  // That is why New is a Function after METHOD but a Keyword after "oObj:". Comments, type names
  // and logical values leave the flag set, while another keyword such as Return clears it. These
  // rows must hold with and without TLPP, so none may use a TLPP-only word.
  const std::vector<Case> both = {
      {"function name", "FUNCTION Main()",
       "Keyword'FUNCTION'@1:1 Function'Main'@1:10 Punctuation'('@1:14 Punctuation')'@1:15"},
      {"new outside a declaration", "oObj:New()",
       "Identifier'oObj'@1:1 Operator':'@1:5 Keyword'New'@1:6 Punctuation'('@1:9 Punctuation')'@1:10"},
      {"method of a class", "METHOD New() CLASS Foo",
       "Keyword'METHOD'@1:1 Function'New'@1:8 Punctuation'('@1:11 Punctuation')'@1:12 "
       "Keyword'CLASS'@1:14 Function'Foo'@1:20"},
      {"comment between", "FUNCTION /* x */ Foo(",
       "Keyword'FUNCTION'@1:1 BlockComment'/* x */'@1:10 Function'Foo'@1:18 Punctuation'('@1:21"},
      {"user function", "User Function A()",
       "Keyword'User'@1:1 Keyword'Function'@1:6 Function'A'@1:15 Punctuation'('@1:16 "
       "Punctuation')'@1:17"},
      {"type names any mode", "Local cVal As Character",
       "Keyword'Local'@1:1 Identifier'cVal'@1:7 Keyword'As'@1:12 Type'Character'@1:15"},
      {"type name does not clear", "CLASS String Foo",
       "Keyword'CLASS'@1:1 Type'String'@1:7 Function'Foo'@1:14"},
      {"other keyword clears", "FUNCTION Return x",
       "Keyword'FUNCTION'@1:1 Keyword'Return'@1:10 Identifier'x'@1:17"},
      {"logical keeps the flag", "CLASS .T. True Foo",
       "Keyword'CLASS'@1:1 Logical'.T.'@1:7 Logical'True'@1:11 Function'Foo'@1:16"},
      {"procedure is not a keyword", "PROCEDURE Foo", "Identifier'PROCEDURE'@1:1 Identifier'Foo'@1:11"},
      {"endwhile is not a keyword", "EndWhile", "Identifier'EndWhile'@1:1"},
      {"long words", "EndNamespaceX ENDSEQUENCE", "Identifier'EndNamespaceX'@1:1 Keyword'ENDSEQUENCE'@1:15"},
      {"keyword with accent is a word", "Fun\xC3\xA7\xC3\xA3o", "Identifier'Fun\xC3\xA7\xC3\xA3o'@1:1"},
  };
  run_cases(both, false);
  run_cases(both, true);

  // Without TLPP, Try is a plain identifier that neither takes the flag nor clears it, so in
  // "FUNCTION Try(a)" the flag survives the bracket and falls to `a`.
  run_cases({
      {"try off", "Try", "Identifier'Try'@1:1"},
      {"tlpp word keeps the flag", "FUNCTION Try(a)",
       "Keyword'FUNCTION'@1:1 Identifier'Try'@1:10 Punctuation'('@1:13 Function'a'@1:14 Punctuation')'@1:15"},
      {"namespace off", "Namespace x", "Identifier'Namespace'@1:1 Identifier'x'@1:11"},
  }, false);
  // Only the first part of a dotted namespace is the declared name: `my` uses the flag up and
  // `app` stays an identifier.
  run_cases({
      {"try on", "Try", "Keyword'Try'@1:1"},
      {"namespace declares", "Namespace my.app",
       "Keyword'Namespace'@1:1 Function'my'@1:11 Punctuation'.'@1:13 Identifier'app'@1:14"},
      {"interface declares", "interface IFoo", "Keyword'interface'@1:1 Function'IFoo'@1:11"},
      {"endtry keyword", "EndTry", "Keyword'EndTry'@1:1"},
  }, true);
}

TEST(Lexer, TypeNamesAndKindNames) {
  for (std::string_view w : {"CHAR", "DATE", "JSON", "VOID", "ARRAY", "BLOCK", "OBJECT", "STRING",
                             "DOUBLE", "LOGICAL", "NUMERIC", "INTEGER", "DECIMAL", "VARIANT",
                             "BOOLEAN", "VARIADIC", "CODEBLOCK", "CHARACTER"})
    EXPECT_TRUE(advpl_syntax::is_tlpp_type_name(w)) << w;
  // The match is exact and upper case only, so a caller has to upper-case a word before asking;
  // "char" fails just as "CHARS" does.
  for (std::string_view w : {"char", "Char", "CHARS", "", "IF", "TRUE", "CHARACTERS"})
    EXPECT_FALSE(advpl_syntax::is_tlpp_type_name(w)) << w;
  EXPECT_EQ(advpl_syntax::token_kind_name(TokenKind::LineComment), "comment");
  EXPECT_EQ(advpl_syntax::token_kind_name(TokenKind::BlockComment), "comment");
  EXPECT_EQ(advpl_syntax::token_kind_name(TokenKind::Function), "function");
  EXPECT_EQ(advpl_syntax::token_kind_name(TokenKind::Macro), "macro");
}

// Every keyword of the language, in both modes: the thirteen TLPP ones only with the flag.
TEST(Lexer, KeywordSet) {
  const std::string_view plain[] = {
      "IF", "THEN", "ELSE", "ELSEIF", "ENDIF", "END", "WHILE", "ENDDO", "DO", "FOR", "NEXT",
      "TO", "STEP", "EXIT", "LOOP", "CASE", "ENDCASE", "OTHERWISE", "RETURN", "BEGIN",
      "SEQUENCE", "ENDSEQUENCE", "BREAK", "CONTINUE", "LOCAL", "STATIC", "PRIVATE", "PUBLIC",
      "PROTECTED", "DEFAULT", "MEMVAR", "DECLARE", "PARAMETERS", "FORMAL", "AS", "VAR", "OF",
      "FUNCTION", "ENDFUNC", "ENDFUNCTION", "USER", "METHOD", "CLASS", "ENDCLASS",
      "CONSTRUCTOR", "DESTRUCTOR", "IMPLEMENTS", "SELF", "SUPER", "NEW", "DATA",
      "MAIN", "INIT", "ACTIVATE", "ALIAS", "AND", "BETWEEN", "CENTERED", "DEFINE", "DIALOG",
      "FROM", "GET", "NIL", "OR", "NOT", "PIXEL", "SELECT", "WHERE", "SET", "MSGALERT",
      "MSGSTOP", "CONOUT", "RESTORE", "SAVE"};
  const std::string_view tlpp[] = {"TRY", "CATCH", "THROW", "USING", "ENDTRY", "FINALLY",
                                   "MODULAR", "PROPERTY", "NAMESPACE", "INTERFACE",
                                   "ENDPROPERTY", "ENDNAMESPACE", "ENDINTERFACE"};
  for (std::string_view w : plain) {
    for (bool mode : {false, true}) {
      std::string lower(w);
      // Setting bit 0x20 lowers A to Z ('A' 0x41 becomes 'a' 0x61), which suffices because the
      // lists hold letters only. The lowered words also show that keywords match in any case.
      for (char& c : lower) c = static_cast<char>(c | 0x20);
      auto tokens = tokenize(lower, mode);
      // Has to be an ASSERT, since the next line reads tokens[0].
      ASSERT_EQ(tokens.size(), 1u) << w;
      EXPECT_EQ(tokens[0].kind, TokenKind::Keyword) << w << " tlpp=" << mode;
    }
  }
  for (std::string_view w : tlpp) {
    EXPECT_EQ(tokenize(w, false)[0].kind, TokenKind::Identifier) << w;
    EXPECT_EQ(tokenize(w, true)[0].kind, TokenKind::Keyword) << w;
  }
  // The lists hold 74 and 13 words. A new keyword is tested here only once it joins one of them,
  // and this total must then rise with it.
  EXPECT_EQ(std::size(plain) + std::size(tlpp), 87u);
}

// Any bytes lex without trouble: every non-blank byte is covered by exactly one token.
TEST(Lexer, TokensCoverEveryNonBlankByte) {
  // Mixes broken UTF-8 with unfinished constructs and then appends all 256 byte values, without
  // decoding first, so the lexer meets bytes that are not valid text.
  std::string src = "x\xC3 \xFF\x80\"\xE2\x82 /*\n\xF0\x9F\x98\x80 .T";
  for (int b = 0; b < 256; ++b) src += static_cast<char>(b);
  auto tokens = tokenize(src, true);
  size_t covered = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    // An empty token would cover nothing, so each one must span at least a byte.
    ASSERT_LT(tokens[i].start, tokens[i].end);
    ASSERT_LE(tokens[i].end, src.size());
    if (i > 0) {
      ASSERT_LE(tokens[i - 1].end, tokens[i].start);
    }
    // `covered` is the end of the previous token; whatever lies between it and this token's start
    // was skipped and must be blank.
    for (size_t j = covered; j < tokens[i].start; ++j)
      EXPECT_TRUE(src[j] == ' ' || src[j] == '\t' || src[j] == '\r' || src[j] == '\n') << j;
    covered = tokens[i].end;
  }
  // The last token must reach the very end because the final byte, 0xFF, is not a blank.
  EXPECT_EQ(covered, src.size());
}

// Random sources, decoded as any file would be: tokens never overlap, cover every byte that
// is not a blank, and carry the line and column their offset gives.
TEST(Lexer, RandomSourcesKeepTheirInvariants) {
  // The pieces are openers, closers and halves of longer tokens, so that random joins leave
  // strings, comments and numbers unfinished. The NUL is built by count because the literal "\0"
  // would give an empty string.
  const std::string pieces[] = {"\"", "'", "/*", "*/", "//", "&&", "&", "#", ".", ".T.", "0x",
                                "1.5e", "\r\n", "\n", "\t", " ", "\xC3\xA9", "\xE2\x82\xAC",
                                "\xF0\x9F\x98\x80", "\xFF", "\x80", "Function", "x", ":=",
                                std::string(1, '\0')};
  auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::mt19937 rng(2024);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1), len(0, 30);
  for (int n = 0; n < 3000; ++n) {
    std::string bytes;
    for (std::size_t i = len(rng); i > 0; --i) bytes += pieces[pick(rng)];
    // Decoding first guarantees valid UTF-8, without which counting characters for the columns
    // would have no clear meaning. One "\xFF" piece makes the whole input Windows-1252, and then
    // even the bytes C3 A9 count as two characters.
    const std::string src = advpl_syntax::decode_source(bytes).text;
    std::uint32_t line = 1, column = 1;
    std::size_t pos = 0;
    // Moves the expected position over src up to `to`.
    auto walk = [&](std::size_t to) {
      // Recomputes the position from the bytes alone, independently of the lexer: LF resets the
      // column, and continuation bytes add nothing.
      for (; pos < to; ++pos) {
        if (src[pos] == '\n') {
          ++line;
          column = 1;
        } else if ((static_cast<unsigned char>(src[pos]) & 0xC0) != 0x80) {
          ++column;
        }
      }
    };
    for (const Token& t : tokenize(src, n % 2 == 0)) {
      ASSERT_LE(pos, t.start) << bytes;
      ASSERT_LT(t.start, t.end);
      // The gap has to be checked before `walk` moves `pos` past it.
      for (std::size_t j = pos; j < t.start; ++j) ASSERT_TRUE(is_blank(src[j])) << bytes;
      walk(t.start);
      ASSERT_EQ(t.line, line) << bytes;
      ASSERT_EQ(t.column, column) << bytes;
      // Walking through the token's own text also counts the line feeds inside block comments,
      // which the next token's line depends on.
      walk(t.end);
    }
    ASSERT_LE(pos, src.size());
    // Whatever follows the last token must be blank as well; when there are no tokens, this covers
    // the whole source.
    for (std::size_t j = pos; j < src.size(); ++j) ASSERT_TRUE(is_blank(src[j])) << bytes;
  }
}

}  // namespace
