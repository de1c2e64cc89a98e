// Statement grouping. A statement is always a contiguous run of the comment-free token list:
// a new statement starts at the token being taken, and the only token ever dropped is a ";"
// that is the last token of the statement being built. So each statement is kept as a span
// [begin, end) of the caller's list and no token is copied.
#include "advpl-syntax/statements.hpp"

#include <algorithm>
#include <array>

#include "statements_internal.hpp"
#include "text_internal.hpp"

namespace advpl_syntax {

namespace {

bool continues_by_operator(std::string_view text) {
  if (text.size() == 1) {
    static constexpr std::string_view ops = "$(*+,-/<=>[{|";
    return ops.find(text[0]) != std::string_view::npos;
  }
  static constexpr std::array<std::string_view, 8> two{":=", "==", "<=", ">=",
                                                        "!=", "<>", "+=", "-="};
  if (text.size() == 2) return std::find(two.begin(), two.end(), text) != two.end();
  if (text.size() == 4 || text.size() == 5) {
    return equals_upper(text, ".OR.") || equals_upper(text, ".AND.") ||
           equals_upper(text, ".NOT.");
  }
  return false;
}

bool is_statement_keyword(std::string_view text) {
  static constexpr std::array<std::string_view, 27> words{
      "IF",     "DO",     "FOR",     "END",     "TRY",      "ELSE",     "CASE",
      "USER",   "EXIT",   "LOOP",    "ENDIF",   "WHILE",    "ENDDO",    "BEGIN",
      "LOCAL",  "CLASS",  "CATCH",   "ELSEIF",  "RETURN",   "PUBLIC",   "METHOD",
      "ENDTRY", "ENDCASE", "PRIVATE", "FUNCTION", "ENDCLASS", "OTHERWISE"};
  if (text.size() < 2 || text.size() > 9) return false;
  for (std::string_view word : words) {
    if (equals_upper(text, word)) return true;
  }
  return false;
}

}  // namespace

namespace {

// The text of a statement word: upper-cased in ASCII for the word kinds.
std::string word_text(const Token& t, std::string_view src) {
  std::string text(token_text(t, src));
  if (t.kind == TokenKind::Keyword || t.kind == TokenKind::Type ||
      t.kind == TokenKind::Identifier || t.kind == TokenKind::Function) {
    upper_ascii_in_place(text);
  }
  return text;
}

}  // namespace

std::vector<Token> without_comments(std::vector<Token> tokens) {
  std::erase_if(tokens, [](const Token& t) {
    return t.kind == TokenKind::LineComment || t.kind == TokenKind::BlockComment;
  });
  return tokens;
}

std::vector<std::string> statement_words(std::span<const Token> tokens, std::string_view src) {
  std::vector<std::string> words;
  size_t n = std::min<size_t>(tokens.size(), 3);
  words.reserve(n);
  for (size_t i = 0; i < n; ++i) words.push_back(word_text(tokens[i], src));
  return words;
}

namespace {

// True when the token is the one-character ";".
bool is_semicolon(const Token& t, std::string_view src) {
  return t.end - t.start == 1 && src[t.start] == ';';
}

}  // namespace

size_t statement_end(std::string_view src, const std::vector<Token>& tokens, size_t begin,
                     size_t* next) {
  for (size_t i = begin + 1; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    const Token& prev = tokens[i - 1];
    if (!is_semicolon(prev, src)) {
      if (t.line != prev.line) {
        *next = i;
        return i;
      }
      continue;
    }
    // A ";" inside a directive never separates: it carries the directive on.
    if (tokens[begin].kind == TokenKind::Directive) continue;
    if (t.line == prev.line) {
      *next = i;
      return i - 1;
    }
    // The ";" ended its line: does the statement continue on this one?
    bool by_operator = i - begin >= 2 && continues_by_operator(token_text(tokens[i - 2], src));
    std::string_view text = token_text(t, src);
    bool ends = false;
    if (equals_upper(text, "BEGINSQL") || equals_upper(text, "ENDSQL")) {
      ends = true;
    } else if (by_operator || t.kind != TokenKind::Keyword) {
      ends = false;
    } else {
      ends = is_statement_keyword(text);
    }
    if (ends) {
      *next = i;
      return i - 1;
    }
  }
  *next = tokens.size();
  return tokens.size();
}

void WordKeys::fill(size_t i) const {
  const Token& t = tokens_[i];
  std::string_view text = token_text(t, src_);
  bool upper = t.kind == TokenKind::Keyword || t.kind == TokenKind::Type ||
               t.kind == TokenKind::Identifier || t.kind == TokenKind::Function;
  if (!upper) {
    views_[i] = text;
  } else if (text.size() <= sizeof buffers_[i]) {
    for (size_t k = 0; k < text.size(); ++k) buffers_[i][k] = upper_ascii(text[k]);
    views_[i] = std::string_view(buffers_[i], text.size());
  } else {
    // Longer than any word the lint compares with: its exact letters never matter.
    views_[i] = text;
  }
  ready_ |= 1u << i;
}

void WordKeys::set(const StatementWords& words) {
  count_ = words.size();
  for (size_t i = 0; i < count_; ++i) views_[i] = words[i];
  ready_ = 0b111;
}

std::vector<Statement> group_statements(std::string_view src, const std::vector<Token>& tokens) {
  std::vector<Statement> statements;
  // Most statements hold a handful of tokens; one reservation avoids the regrowth copies.
  statements.reserve(tokens.size() / 4 + 1);
  for_each_statement(src, tokens, [&](std::span<const Token> span) {
    Statement& s = statements.emplace_back();
    s.tokens = span;
    for (size_t i = 0; i < span.size() && i < 3; ++i) s.words.push_back(word_text(span[i], src));
  });
  return statements;
}

std::unordered_set<std::uint32_t> directive_lines_of(const std::vector<Statement>& statements) {
  std::unordered_set<std::uint32_t> lines;
  for (const Statement& s : statements) {
    if (s.tokens.front().kind != TokenKind::Directive) continue;
    for (std::uint32_t line = s.tokens.front().line; line <= s.tokens.back().line; ++line) {
      lines.insert(line);
      if (line == UINT32_MAX) break;
    }
  }
  return lines;
}

std::unordered_set<std::uint32_t> directive_lines(std::string_view src, bool tlpp) {
  std::vector<Token> tokens = without_comments(tokenize(src, tlpp));
  return directive_lines_of(group_statements(src, tokens));
}

}  // namespace advpl_syntax
