// The lint lexes the text once and runs its passes over the shared tokens: block comments
// (warnings and "comment" folds), then one walk over the statements for unclosed strings
// outside embedded SQL (hints), the directive lines and the block pairing, then functions
// declared twice (errors). The statements are visited as they are grouped, never stored. The
// findings are put together in the order of the passes and sorted stably, so findings at one
// place keep that order.
#include "advpl-syntax/lint.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "blocks_internal.hpp"
#include "outline_internal.hpp"
#include "statements_internal.hpp"
#include "text_internal.hpp"

namespace advpl_syntax {

namespace {

// True for the characters with the Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The length of the White_Space run at the start of `text`. Only the encodings of the
// White_Space characters are recognised; any other byte ends the run.
size_t leading_white_space(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    size_t left = text.size() - i;
    if (b(0) < 0x80) {
      if (!is_white_space(b(0))) break;
      i += 1;
    } else if (b(0) == 0xC2 && left >= 2 && (b(1) == 0x85 || b(1) == 0xA0)) {
      i += 2;
    } else if ((b(0) == 0xE1 || b(0) == 0xE2 || b(0) == 0xE3) && left >= 3) {
      char32_t c = static_cast<char32_t>(((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) |
                                         (b(2) & 0x3F));
      if ((b(1) & 0xC0) != 0x80 || (b(2) & 0xC0) != 0x80 || !is_white_space(c)) break;
      i += 3;
    } else {
      break;
    }
  }
  return i;
}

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

// The byte offset where each line starts; line N starts at starts[N - 1].
std::vector<size_t> line_starts(std::string_view src) {
  std::vector<size_t> starts{0};
  const char* data = src.data();
  size_t pos = 0;
  while (pos < src.size()) {
    const void* hit = std::memchr(data + pos, '\n', src.size() - pos);
    if (hit == nullptr) break;
    pos = static_cast<size_t>(static_cast<const char*>(hit) - data) + 1;
    starts.push_back(pos);
  }
  return starts;
}

void duplicated_functions(std::string_view src, const std::vector<Token>& tokens,
                          const std::unordered_set<std::uint32_t>& directives,
                          LintReport& report) {
  std::vector<OutlineItem> items = outline_items(src, tokens, false);
  if (std::none_of(items.begin(), items.end(),
                   [](const OutlineItem& item) { return item.kind == "function"; })) {
    return;
  }
  std::vector<size_t> starts = line_starts(src);
  std::unordered_map<std::string, std::uint32_t> first_line;
  for (const OutlineItem& item : items) {
    if (item.kind != "function" || directives.contains(item.line)) continue;
    std::string key;
    if (item.line <= starts.size()) {
      size_t begin = starts[item.line - 1];
      size_t end = item.line < starts.size() ? starts[item.line] - 1 : src.size();
      std::string_view line = src.substr(begin, end - begin);
      if (line.ends_with('\r')) line.remove_suffix(1);
      line.remove_prefix(leading_white_space(line));
      if (line.size() >= 4 && equals_upper(line.substr(0, 4), "USER")) key = "U_";
    }
    key += item.name;
    upper_ascii_in_place(key);
    auto [it, inserted] = first_line.try_emplace(std::move(key), item.line);
    if (inserted) continue;
    std::string message = "Função ";
    message += item.name;
    message += " já declarada na linha ";
    message += std::to_string(it->second);
    message += ".";
    report.diagnostics.push_back(Diagnostic{std::move(message), item.line, item.column, item.line,
                                            item.column + char_count(item.name),
                                            Severity::Error});
  }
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
