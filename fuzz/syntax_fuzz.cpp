// libFuzzer target for the language engine. The input is the content of a source file. Decoding
// then encoding gives the input bytes back. In both modes (AdvPL and TLPP) the tokens come in
// text order, lie inside the text on character boundaries with the line and column of their
// first character, and only the four blanks stand between them; the two modes cut the text into
// the same tokens. Every outline item is the text of a declared-name token at its place. The
// lint's findings lie on one line of the text and come ordered, and so do its fold regions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "advpl-syntax/encoding.hpp"
#include "advpl-syntax/lexer.hpp"
#include "advpl-syntax/lint.hpp"
#include "advpl-syntax/outline.hpp"
#include "budget.hpp"
#include "check.hpp"

namespace {

using advpl_syntax::Token;
using advpl_syntax::TokenKind;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_boundary(std::string_view text, std::size_t pos) {
  return pos == text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

// Line (from 1) and column (from 1, in characters) of every byte offset, walked forward.
struct Place {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  std::size_t pos = 0;

  void advance_to(std::string_view text, std::size_t target) {
    for (; pos < target; ++pos) {
      if (text[pos] == '\n') {
        ++line;
        column = 1;
      } else if (is_boundary(text, pos)) {
        ++column;
      }
    }
  }
};

std::uint32_t line_count(std::string_view text) {
  std::uint32_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (!text.empty() && text.back() == '\n') --lines;
  return lines;
}

void check_tokens(std::string_view text, const std::vector<Token>& tokens) {
  Place place;
  std::size_t previous_end = 0;
  for (const Token& token : tokens) {
    FUZZ_CHECK(token.start >= previous_end && token.start < token.end && token.end <= text.size());
    FUZZ_CHECK(is_boundary(text, token.start) && is_boundary(text, token.end));
    for (std::size_t i = previous_end; i < token.start; ++i) FUZZ_CHECK(is_blank(text[i]));
    place.advance_to(text, token.start);
    FUZZ_CHECK(token.line == place.line && token.column == place.column);
    previous_end = token.end;
  }
  for (std::size_t i = previous_end; i < text.size(); ++i) FUZZ_CHECK(is_blank(text[i]));
}

void check_outline(std::string_view text, const std::vector<Token>& tokens, bool tlpp) {
  std::size_t next = 0;
  for (const advpl_syntax::OutlineItem& item : advpl_syntax::outline(text, tlpp)) {
    FUZZ_CHECK(text.find(item.name) != std::string_view::npos);
    // Items come in text order, each at a Function token whose text is the name.
    while (next < tokens.size() && (tokens[next].line < item.line ||
                                    (tokens[next].line == item.line && tokens[next].column < item.column)))
      ++next;
    FUZZ_CHECK(next < tokens.size());
    const Token& token = tokens[next];
    FUZZ_CHECK(token.line == item.line && token.column == item.column);
    FUZZ_CHECK(token.kind == TokenKind::Function && advpl_syntax::token_text(token, text) == item.name);
    ++next;
  }
}

void check_lint(std::string_view text, bool tlpp) {
  advpl_syntax::LintReport report = advpl_syntax::lint(text, tlpp);
  std::uint32_t lines = line_count(text);
  for (std::size_t i = 0; i < report.diagnostics.size(); ++i) {
    const advpl_syntax::Diagnostic& d = report.diagnostics[i];
    FUZZ_CHECK(!d.message.empty());
    FUZZ_CHECK(d.line >= 1 && d.line <= lines && d.end_line == d.line);
    FUZZ_CHECK(d.column >= 1 && d.end_column > d.column);
    if (i > 0) {
      const advpl_syntax::Diagnostic& p = report.diagnostics[i - 1];
      FUZZ_CHECK(p.line < d.line || (p.line == d.line && p.column <= d.column));
    }
  }
  for (std::size_t i = 0; i < report.folds.size(); ++i) {
    const advpl_syntax::FoldRegion& f = report.folds[i];
    FUZZ_CHECK(f.kind == "comment" || f.kind == "block" || f.kind == "function");
    FUZZ_CHECK(f.start_line >= 1 && f.start_line <= f.end_line);
    // A comment fold ends as many lines below its start as the comment holds line feeds, so a
    // comment that runs to the end of a text ending in a line feed ends past the last line.
    FUZZ_CHECK(f.end_line <= lines || (f.kind == "comment" && f.end_line == lines + 1 && text.ends_with('\n')));
    if (i > 0) {
      const advpl_syntax::FoldRegion& p = report.folds[i - 1];
      FUZZ_CHECK(p.start_line < f.start_line || (p.start_line == f.start_line && p.end_line >= f.end_line));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  advpl_syntax::DecodedSource decoded = advpl_syntax::decode_source(bytes);
  FUZZ_CHECK(advpl_syntax::encode_source(decoded.text, decoded.encoding) == bytes);
  std::string_view text = decoded.text;

  std::vector<Token> advpl = fuzz_budget::timed(size, [&] { return advpl_syntax::tokenize(text, false); });
  std::vector<Token> tlpp = fuzz_budget::timed(size, [&] { return advpl_syntax::tokenize(text, true); });
  // Every token takes at least one byte of the text.
  FUZZ_CHECK(advpl.size() <= text.size());
  check_tokens(text, advpl);
  FUZZ_CHECK(advpl.size() == tlpp.size());
  for (std::size_t i = 0; i < advpl.size(); ++i)
    FUZZ_CHECK(advpl[i].start == tlpp[i].start && advpl[i].end == tlpp[i].end);

  check_outline(text, advpl, false);
  check_outline(text, tlpp, true);
  check_lint(text, false);
  check_lint(text, true);
  return 0;
}
