// The statement walk without the statement list: the lint visits each statement's token span
// as it is found, with the upper-cased words it compares kept in small buffers.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "advpl-syntax/statements.hpp"

namespace advpl_syntax {

// The texts of the first three tokens, ASCII upper-cased for keywords, types, identifiers and
// declared names, as written for every other kind: the words a Statement holds.
std::vector<std::string> statement_words(std::span<const Token> tokens, std::string_view src);

// The index just past the statement that starts at `begin` (a ";" that separated it left out)
// and, in `next`, the index where the following statement starts.
size_t statement_end(std::string_view src, const std::vector<Token>& tokens, size_t begin,
                     size_t* next);

// Calls `visit` with the token span of every statement, in text order.
template <class Visit>
void for_each_statement(std::string_view src, const std::vector<Token>& tokens, Visit&& visit) {
  size_t begin = 0;
  while (begin < tokens.size()) {
    size_t next = 0;
    size_t end = statement_end(src, tokens, begin, &next);
    if (end > begin) visit(std::span<const Token>(tokens.data() + begin, end - begin));
    begin = next;
  }
}

// The first three words of a statement as views: upper-cased copies of short words in buffers
// of its own, or the text itself for other kinds and for words longer than any compared word.
// A word is upper-cased only when it is first asked for: most statements are told apart by
// their first word alone.
class WordKeys {
 public:
  WordKeys() = default;
  WordKeys(const WordKeys&) = delete;  // the views may point into the object's own buffers
  WordKeys& operator=(const WordKeys&) = delete;

  void set(std::span<const Token> tokens, std::string_view src) {
    tokens_ = tokens;
    src_ = src;
    count_ = tokens.size() < 3 ? tokens.size() : 3;
    ready_ = 0;
  }
  void set(const StatementWords& words);

  std::size_t size() const { return count_; }
  std::optional<std::string_view> operator[](std::size_t i) const {
    if (i >= count_) return std::nullopt;
    if ((ready_ & (1u << i)) == 0) fill(i);
    return views_[i];
  }

 private:
  void fill(std::size_t i) const;

  std::span<const Token> tokens_;
  std::string_view src_;
  mutable char buffers_[3][16] = {};
  mutable std::array<std::string_view, 3> views_{};
  mutable unsigned ready_ = 0;  // bit i: views_[i] is filled
  std::size_t count_ = 0;
};

}  // namespace advpl_syntax
