// The lint lexes the text once and runs its passes over the shared tokens: block comments
// (warnings and "comment" folds), then one walk over the statements for unclosed strings
// outside embedded SQL (hints), the directive lines and the block pairing, then functions
// declared twice (errors). The statements are visited as they are grouped, never stored. The
// findings are put together in the order of the passes and sorted stably, so findings at one
// place keep that order.
#include "advpl-syntax/lint.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "blocks_internal.hpp"
#include "lint_internal.hpp"
#include "outline_internal.hpp"
#include "statements_internal.hpp"
#include "text_internal.hpp"
#include "unicode/unicode.hpp"

namespace advpl_syntax {

namespace {

void block_comments(std::string_view src, const std::vector<Token>& tokens, LintReport& report) {
  for (const Token& t : tokens) {
    if (t.kind != TokenKind::BlockComment) continue;
    std::string_view text = token_text(t, src);
    auto feeds = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
    if (feeds > 0) report.folds.push_back(FoldRegion{"comment", t.line, t.line + feeds});
    if (text.size() < 4 || !text.ends_with("*/")) {
      report.diagnostics.push_back(Diagnostic{"Comentário /* sem */ — vai até o fim do arquivo.",
                                              t.line, t.column, t.line, t.column + 2,
                                              Severity::Warning});
    }
  }
}

// The string check of one statement; `in_sql` carries the embedded-SQL state between calls.
void unclosed_strings(std::string_view src, std::span<const Token> tokens, const WordKeys& words,
                      bool& in_sql, LintReport& report) {
  std::optional<std::string_view> w1 = words[0], w2 = words[1];
  bool opens = w1 == "BEGINSQL" || (w1 == "BEGIN" && w2 == "SQL");
  bool closes = w1 == "ENDSQL" || (w1 == "END" && w2 == "SQL");
  if (closes) {
    in_sql = false;
  } else if (opens) {
    in_sql = true;
    return;
  } else if (in_sql) {
    return;
  }
  for (const Token& t : tokens) {
    if (t.kind != TokenKind::String) continue;
    std::string_view text = token_text(t, src);
    char quote = text[0];
    if (text.size() >= 2 && text.back() == quote) continue;
    std::string message = "String sem ";
    message += quote;
    message += " de fechamento: o compilador fecha no fim da linha.";
    report.diagnostics.push_back(
        Diagnostic{std::move(message), t.line, t.column, t.line, t.column + 1, Severity::Hint});
  }
}

void duplicated_functions(std::string_view src, const std::vector<Token>& tokens,
                          const std::unordered_set<std::uint32_t>& directives,
                          LintReport& report) {
  std::unordered_map<std::string, std::uint32_t> first_line;
  size_t scanned = 0;
  size_t line_begin = 0;
  for_each_declaration(src, tokens, [&](std::string_view kind, size_t index) {
    const Token& t = tokens[index];
    if (kind != "function" || directives.contains(t.line)) return;
    std::string_view name = token_text(t, src);
    // The names come in text order, so the start of the name's line is searched for only in
    // the text since the previous name: one pass over the text in all.
    size_t feed = src.substr(scanned, t.start - scanned).rfind('\n');
    if (feed != std::string_view::npos) line_begin = scanned + feed + 1;
    scanned = t.start;
    // A name is never white space, so the line's blanks end at or before it. "USER" holds no
    // line feed or carriage return, so comparing the four bytes there needs no line end.
    size_t first = static_cast<size_t>(
        unicode::trim_start(src.substr(line_begin, t.end - line_begin)).data() - src.data());
    std::string key;
    if (equals_upper(src.substr(first, 4), "USER")) key = "U_";
    key += name;
    upper_ascii_in_place(key);
    auto [it, inserted] = first_line.try_emplace(std::move(key), t.line);
    if (inserted) return;
    std::string message = "Função ";
    message += name;
    message += " já declarada na linha ";
    message += std::to_string(it->second);
    message += ".";
    report.diagnostics.push_back(Diagnostic{std::move(message), t.line, t.column, t.line,
                                            t.column + char_count(name), Severity::Error});
  });
}

}  // namespace

std::string_view severity_label(Severity severity) {
  switch (severity) {
    case Severity::Error: return "erro";
    case Severity::Warning: return "aviso";
    case Severity::Hint: return "dica";
  }
  return "";
}

std::uint32_t count_lines(std::string_view src) {
  auto feeds = static_cast<std::uint32_t>(std::count(src.begin(), src.end(), '\n'));
  std::uint32_t lines = feeds;
  if (!src.empty() && src.back() != '\n') ++lines;
  return std::max<std::uint32_t>(lines, 1);
}

void order_report(LintReport& report) {
  std::stable_sort(report.diagnostics.begin(), report.diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  std::stable_sort(report.folds.begin(), report.folds.end(),
                   [](const FoldRegion& a, const FoldRegion& b) {
                     return a.start_line != b.start_line ? a.start_line < b.start_line
                                                         : a.end_line > b.end_line;
                   });
}

LintReport lint(std::string_view src, bool tlpp) {
  LintReport report;
  std::vector<Token> tokens = tokenize(src, tlpp);
  block_comments(src, tokens, report);
  tokens = without_comments(std::move(tokens));
  std::uint32_t line_count = count_lines(src);

  // One walk over the statements feeds the string check, the directive lines and the block
  // pairing. The pairing's findings are kept apart and appended after the duplicate check, so
  // the report holds them in the order of the passes.
  LintReport blocks;
  BlockPairing pairing(src, blocks);
  std::unordered_set<std::uint32_t> directives;
  bool in_sql = false;
  WordKeys words;
  for_each_statement(src, tokens, [&](std::span<const Token> statement) {
    words.set(statement, src);
    unclosed_strings(src, statement, words, in_sql, report);
    if (statement.front().kind == TokenKind::Directive) {
      for (std::uint32_t line = statement.front().line; line <= statement.back().line; ++line) {
        directives.insert(line);
        if (line == UINT32_MAX) break;
      }
    }
    pairing.statement(statement, words);
  });
  pairing.finish(line_count);
  duplicated_functions(src, tokens, directives, report);

  report.diagnostics.insert(report.diagnostics.end(),
                            std::make_move_iterator(blocks.diagnostics.begin()),
                            std::make_move_iterator(blocks.diagnostics.end()));
  report.folds.insert(report.folds.end(), blocks.folds.begin(), blocks.folds.end());
  order_report(report);
  return report;
}

}  // namespace advpl_syntax
