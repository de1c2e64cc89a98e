// Unicode character properties (White_Space, Alphabetic, numeric categories, case) and
// UTF-8 helpers, from tables generated out of the Unicode Character Database.
// ASCII code points take a fast path that never touches the tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace unicode {

// The UCD version the tables were generated from, e.g. "15.0.0".
std::string_view ucd_version();

// True for characters with the White_Space property.
bool is_white_space(char32_t c);
// True for characters with the Alphabetic property.
bool is_alphabetic(char32_t c);
// True for characters of general category Nd, Nl or No.
bool is_numeric(char32_t c);
// True for characters of general category Nd (decimal digits).
bool is_decimal_number(char32_t c);
// True for the word characters of regular expressions: Alphabetic, marks (Mn, Mc, Me),
// decimal numbers (Nd), connector punctuation (Pc) and the join controls U+200C, U+200D.
bool is_word(char32_t c);
// True for characters with the Uppercase property.
bool is_uppercase(char32_t c);
// True for characters with the Lowercase property.
bool is_lowercase(char32_t c);

// A run of code points, both ends included.
struct CodeRange {
  char32_t first;
  char32_t last;
};

// The sets of characters that regular-expression classes are built from, as sorted,
// disjoint, non-adjacent ranges.
std::span<const CodeRange> word_ranges();
std::span<const CodeRange> decimal_number_ranges();
std::span<const CodeRange> white_space_ranges();

// Appends the full lower-case mapping of c (1 to 3 characters, SpecialCasing's
// unconditional mappings included); c itself when it has no mapping.
void append_lowercase(char32_t c, std::u32string& out);
// The simple (one-character) lower-case mapping of c; c itself when it has none.
char32_t simple_lowercase(char32_t c);

// What the first byte of a UTF-8 sequence allows, by the standard's table of well-formed byte
// sequences: the number of continuation bytes after it (0 for a byte that starts no sequence
// of several bytes: ASCII, a continuation byte, C0, C1, F5 to FF) and the range of the first
// of them; the others lie in 0x80 to 0xBF. The narrow ranges keep out overlong forms (after E0
// and F0), surrogates (after ED) and values above U+10FFFF (after F4).
struct Utf8Lead {
  std::uint8_t continuations = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};
constexpr Utf8Lead utf8_lead(unsigned char b0) {
  using byte = unsigned char;
  if (b0 >= 0xC2 && b0 <= 0xDF) return {1, 0x80, 0xBF};
  if (b0 >= 0xE0 && b0 <= 0xEF) return {2, byte(b0 == 0xE0 ? 0xA0 : 0x80), byte(b0 == 0xED ? 0x9F : 0xBF)};
  if (b0 >= 0xF0 && b0 <= 0xF4) return {3, byte(b0 == 0xF0 ? 0x90 : 0x80), byte(b0 == 0xF4 ? 0x8F : 0xBF)};
  return {};
}

// True when text is well-formed UTF-8 in the Unicode sense: shortest forms only,
// no surrogates, nothing above U+10FFFF.
bool is_well_formed_utf8(std::string_view text);

// One decoded scalar value and the number of bytes it took.
struct Decoded {
  char32_t value;
  std::size_t length;
};

// Appends `bytes` to out as UTF-8 text: well-formed sequences as they are, each ill-formed
// part (a lead byte with the continuation bytes that could still have completed it, or a
// lone byte) as one U+FFFD.
void append_lossy_utf8(std::string& out, std::string_view bytes);
// `bytes` as UTF-8 text, ill-formed parts replaced by U+FFFD as append_lossy_utf8 does.
std::string lossy_utf8(std::string_view bytes);
// The same for an owned text, handed back without a copy when it is already well-formed.
std::string lossy_utf8(std::string&& bytes);

// Decodes the scalar value starting at byte pos of text, which must be well-formed
// UTF-8 with pos < text.size() on a character boundary. On malformed input it returns
// the byte at pos as the value with length 1 (never reads past the end).
Decoded decode_utf8(std::string_view text, std::size_t pos);

// The byte-order mark: U+FEFF in UTF-8, the three bytes a UTF-8 file may begin with.
inline constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Appends the UTF-8 form of c (a scalar value) to out.
void append_utf8(std::string& out, char32_t c);

// Number of characters (scalar values) in well-formed UTF-8 text.
std::size_t count_chars(std::string_view text);

// text without White_Space characters at both ends / at the start / at the end; the one trim
// of the system. Any text is accepted: on text that is not valid UTF-8, the ASCII and the
// well-formed White_Space characters at the ends go, and a malformed byte is never white
// space, so it stops the trim and stays.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// The text as a debug literal: in double quotes, '"' and '\' escaped with a backslash, tab,
// LF, CR and NUL as \t \n \r \0, other characters that do not print (controls, format and
// separator characters that would be invisible or move the cursor, private use) as \u{hex}, a
// byte that is not UTF-8 as \x{hex}; every other character, non-ASCII letters included, as
// itself.
std::string debug_quoted(std::string_view text);

}  // namespace unicode
