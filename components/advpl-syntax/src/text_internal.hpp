// Small text helpers shared by the outline, the statement grouping and the lint.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace advpl_syntax {

inline char upper_ascii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline void upper_ascii_in_place(std::string& text) {
  for (char& c : text) c = upper_ascii(c);
}

// True when `text` upper-cased in ASCII equals `upper` (already upper case).
inline bool equals_upper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (upper_ascii(text[i]) != upper[i]) return false;
  }
  return true;
}

// The number of characters of UTF-8 text: every byte that is not a continuation byte.
inline std::uint32_t char_count(std::string_view text) {
  std::uint32_t n = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace advpl_syntax
