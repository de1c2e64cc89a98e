// The statement walk without the statement list: the lint visits each statement's token span
// as it is found, with the upper-cased words it compares kept in small buffers.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "advpl-syntax/statements.hpp"

namespace advpl_syntax {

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
class WordKeys {
 public:
  WordKeys() = default;
  WordKeys(const WordKeys&) = delete;  // the views may point into the object's own buffers
  WordKeys& operator=(const WordKeys&) = delete;

  void set(std::span<const Token> tokens, std::string_view src);
  void set(const StatementWords& words);

  std::size_t size() const { return count_; }
  std::optional<std::string_view> operator[](std::size_t i) const {
    if (i < count_) return views_[i];
    return std::nullopt;
  }

 private:
  char buffers_[3][16] = {};
  std::array<std::string_view, 3> views_{};
  std::size_t count_ = 0;
};

}  // namespace advpl_syntax
