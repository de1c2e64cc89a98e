// The outline of a source: every class, method, function and other declared name, in text
// order, with its parameter texts and the place of the name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "advpl-syntax/lexer.hpp"

namespace advpl_syntax {

// One declaration of the outline, owned by the caller.
struct OutlineItem {
  std::string name;                 // the declared name as written
  std::vector<std::string> params;  // tidied parameter texts; empty without "(" after the name
  std::string_view kind;            // "class", "method", "function" or "declaration" (static text)
  std::uint32_t line = 1;           // line of the name, from 1
  std::uint32_t column = 1;         // column of the name, from 1, in characters
};

// Lexes `src` with the TLPP flag and returns its declarations in text order; infallible.
std::vector<OutlineItem> outline(std::string_view src, bool tlpp);

// The same over tokens already lexed from `src` (comments, if present, are skipped).
std::vector<OutlineItem> outline_tokens(std::string_view src, const std::vector<Token>& tokens);

}  // namespace advpl_syntax
