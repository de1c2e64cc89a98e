// Line-based statements of a source, grouped from its comment-free tokens, and the set of
// lines covered by preprocessor directives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "advpl-syntax/lexer.hpp"

namespace advpl_syntax {

// The words of a statement: at most three texts, held inline (a statement is built for every
// line of a source, so they stay off the heap).
class StatementWords {
 public:
  // Adds a word; words past the third are dropped.
  void push_back(std::string word) {
    if (size_ < words_.size()) words_[size_++] = std::move(word);
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::string& operator[](std::size_t i) const { return words_[i]; }
  const std::string* begin() const { return words_.data(); }
  const std::string* end() const { return words_.data() + size_; }

 private:
  std::array<std::string, 3> words_;
  std::size_t size_ = 0;
};

// One statement. `tokens` views the caller's token list, which must outlive the statement.
struct Statement {
  std::span<const Token> tokens;  // never empty; a line-end ";" that carried it on stays in
  StatementWords words;           // the texts of its first three tokens (see statement_words)
};

// The tokens without their LineComment and BlockComment tokens, in the same order.
std::vector<Token> without_comments(std::vector<Token> tokens);

// Groups comment-free `tokens` of `src` into statements, in text order; infallible.
std::vector<Statement> group_statements(std::string_view src, const std::vector<Token>& tokens);

// The line numbers covered by statements that begin with a directive, lexing `src` with the
// TLPP flag; empty when there is no directive.
std::unordered_set<std::uint32_t> directive_lines(std::string_view src, bool tlpp);

// The same over statements already grouped.
std::unordered_set<std::uint32_t> directive_lines_of(const std::vector<Statement>& statements);

}  // namespace advpl_syntax
