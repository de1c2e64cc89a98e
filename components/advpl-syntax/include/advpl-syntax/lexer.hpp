// The AdvPL/TLPP lexer: splits a source text into tokens that record where they lie and what
// they are. Tokens hold offsets into the text they came from, which must outlive them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace advpl_syntax {

enum class TokenKind : std::uint8_t {
  LineComment,
  BlockComment,
  String,
  Number,
  Logical,
  Keyword,
  Type,
  Directive,
  Operator,
  Punctuation,
  Identifier,
  Function,
  Macro,
};

// The kind's printed name: "comment" for both comment kinds, "string", "number", ...
std::string_view token_kind_name(TokenKind kind);

struct Token {
  std::size_t start = 0;     // byte offset of the first character
  std::size_t end = 0;       // byte offset just after the last character
  std::uint32_t line = 1;    // from 1
  std::uint32_t column = 1;  // from 1, in characters
  TokenKind kind = TokenKind::Identifier;
};

// Splits `src` (UTF-8) into tokens; `tlpp` turns the thirteen TLPP words into keywords.
std::vector<Token> tokenize(std::string_view src, bool tlpp);

// The text of a token of `src`.
inline std::string_view token_text(const Token& token, std::string_view src) {
  return src.substr(token.start, token.end - token.start);
}

}  // namespace advpl_syntax
