// The characters of a UTF-8 text, for targets that check a result character by character.
#pragma once

#include <string>
#include <string_view>

#include "unicode/unicode.hpp"

namespace fuzz {

// Each ill-formed part counts as the one character the decoder makes of it.
inline std::u32string utf32(std::string_view text) {
  std::u32string out;
  for (std::size_t pos = 0; pos < text.size();) {
    unicode::Decoded d = unicode::decode_utf8(text, pos);
    out += d.value;
    pos += d.length;
  }
  return out;
}

}  // namespace fuzz
