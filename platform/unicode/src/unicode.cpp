// Property lookups binary-search the generated range tables; ASCII answers from a small
// bit table first, so the lexer's common case never reaches the tables. The UTF-8 helpers
// follow the well-formed byte sequences table of the Unicode standard (chapter 3).
#include "unicode/unicode.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>

#include "tables_internal.hpp"

namespace unicode {
namespace {

using tables::Range;

bool in_ranges(const Range* ranges, std::size_t size, char32_t c) {
  const Range* end = ranges + size;
  // First range whose last code point is not below c.
  const Range* it =
      std::lower_bound(ranges, end, c, [](const Range& r, char32_t v) { return r.last < v; });
  return it != end && it->first <= c;
}

bool ascii_alpha(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

}  // namespace

std::string_view ucd_version() { return tables::ucd_version; }

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return in_ranges(tables::white_space, tables::white_space_size, c);
}

bool is_alphabetic(char32_t c) {
  if (c < 0x80) return ascii_alpha(c);
  return in_ranges(tables::alphabetic, tables::alphabetic_size, c);
}

bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return in_ranges(tables::numeric, tables::numeric_size, c);
}

bool is_decimal_number(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return in_ranges(tables::decimal_number, tables::decimal_number_size, c);
}

bool is_word(char32_t c) {
  if (c < 0x80) return ascii_alpha(c) || (c >= '0' && c <= '9') || c == '_';
  return in_ranges(tables::word, tables::word_size, c);
}

std::span<const CodeRange> word_ranges() { return {tables::word, tables::word_size}; }
std::span<const CodeRange> decimal_number_ranges() {
  return {tables::decimal_number, tables::decimal_number_size};
}
std::span<const CodeRange> white_space_ranges() { return {tables::white_space, tables::white_space_size}; }

bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return in_ranges(tables::uppercase, tables::uppercase_size, c);
}

bool is_lowercase(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return in_ranges(tables::lowercase, tables::lowercase_size, c);
}

char32_t simple_lowercase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
  const tables::LowerPair* begin = tables::simple_lower;
  const tables::LowerPair* end = begin + tables::simple_lower_size;
  const tables::LowerPair* it = std::lower_bound(
      begin, end, c, [](const tables::LowerPair& p, char32_t v) { return p.from < v; });
  return it != end && it->from == c ? it->to : c;
}

void append_lowercase(char32_t c, std::u32string& out) {
  if (c >= 0x80) {
    const tables::FullLower* begin = tables::full_lower;
    const tables::FullLower* end = begin + tables::full_lower_size;
    const tables::FullLower* it = std::lower_bound(
        begin, end, c, [](const tables::FullLower& f, char32_t v) { return f.from < v; });
    if (it != end && it->from == c) {
      out.append(it->to, it->length);
      return;
    }
  }
  out.push_back(simple_lowercase(c));
}

namespace {

// Length of the well-formed sequence at text[pos], or 0 when it is malformed.
std::size_t sequence_length(std::string_view text, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) return 1;
  const Utf8Lead lead = utf8_lead(b0);
  if (lead.continuations == 0 || text.size() - pos <= lead.continuations) return 0;
  unsigned char b1 = byte(pos + 1);
  if (b1 < lead.low || b1 > lead.high) return 0;
  for (std::size_t i = 2; i <= lead.continuations; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
  }
  return std::size_t{lead.continuations} + 1;
}

// At a byte that does not start a well-formed sequence: the number of bytes one U+FFFD stands
// for, i.e. the lead byte and the continuation bytes that could still have completed it (the
// "maximal subpart" practice of the standard). A byte that can never start a sequence is one.
std::size_t ill_formed_length(std::string_view text, std::size_t pos) {
  const Utf8Lead lead = utf8_lead(static_cast<unsigned char>(text[pos]));
  std::size_t length = 1;
  while (length <= lead.continuations && pos + length < text.size()) {
    auto next = static_cast<unsigned char>(text[pos + length]);
    if (next < (length == 1 ? lead.low : 0x80) || next > (length == 1 ? lead.high : 0xBF)) break;
    ++length;
  }
  return length;
}

}  // namespace

bool is_well_formed_utf8(std::string_view text) {
  std::size_t pos = 0;
  const std::size_t size = text.size();
  const char* const data = text.data();
  constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
  while (pos < size) {
    // ASCII thirty-two, then eight bytes at a time: most sources are mostly ASCII. A word that
    // holds a byte above 0x7F says where the first such byte is, so the scan goes straight to
    // it (in accented text there is one every few dozen bytes).
    while (size - pos >= 32) {
      std::uint64_t chunk[4];
      std::memcpy(chunk, data + pos, 32);
      if (((chunk[0] | chunk[1] | chunk[2] | chunk[3]) & high_bits) != 0) break;
      pos += 32;
    }
    while (size - pos >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, data + pos, 8);
      // Bytes are loaded in memory order; on a big-endian machine the first byte is the top.
      const std::uint64_t high = chunk & high_bits;
      if (high == 0) {
        pos += 8;
        continue;
      }
      if constexpr (std::endian::native == std::endian::little) {
        pos += static_cast<std::size_t>(std::countr_zero(high)) / 8;
      } else {
        pos += static_cast<std::size_t>(std::countl_zero(high)) / 8;
      }
      break;
    }
    // Then characters one at a time up to the next ASCII byte, two-byte sequences (accented
    // Latin letters) without a call.
    while (pos < size) {
      const auto b0 = static_cast<unsigned char>(data[pos]);
      if (b0 < 0x80) {
        ++pos;
        break;
      }
      if (b0 >= 0xC2 && b0 <= 0xDF && pos + 1 < size && (static_cast<unsigned char>(data[pos + 1]) & 0xC0) == 0x80) {
        pos += 2;
        continue;
      }
      std::size_t length = sequence_length(text, pos);
      if (length == 0) return false;
      pos += length;
    }
  }
  return true;
}

Decoded decode_utf8(std::string_view text, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
  char32_t b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length = sequence_length(text, pos);
  switch (length) {
    case 2:
      return {((b0 & 0x1F) << 6) | (byte(pos + 1) & 0x3F), 2};
    case 3:
      return {((b0 & 0x0F) << 12) | ((byte(pos + 1) & 0x3F) << 6) | (byte(pos + 2) & 0x3F), 3};
    case 4:
      return {((b0 & 0x07) << 18) | ((byte(pos + 1) & 0x3F) << 12) |
                  ((byte(pos + 2) & 0x3F) << 6) | (byte(pos + 3) & 0x3F),
              4};
    default:
      return {b0, 1};
  }
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void append_lossy_utf8(std::string& out, std::string_view bytes) {
  std::size_t copied = 0;  // bytes before this offset are already in out
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    if (std::size_t length = sequence_length(bytes, pos)) {
      pos += length;
      continue;
    }
    out.append(bytes.substr(copied, pos - copied));
    out.append("\xEF\xBF\xBD");
    pos += ill_formed_length(bytes, pos);
    copied = pos;
  }
  out.append(bytes.substr(copied));
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  if (is_well_formed_utf8(bytes)) {
    out.assign(bytes);
  } else {
    out.reserve(bytes.size() + 8);
    append_lossy_utf8(out, bytes);
  }
  return out;
}

std::string lossy_utf8(std::string&& bytes) {
  if (is_well_formed_utf8(bytes)) return std::move(bytes);
  return lossy_utf8(std::string_view(bytes));
}

std::size_t count_chars(std::string_view text) {
  // Every byte that is not a continuation byte starts a character.
  std::size_t count = 0;
  for (char ch : text) count += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return count;
}

namespace {

// White_Space of the character at pos, and its length. A malformed byte stands alone and is
// never white space: a stray 0x85 or 0xA0 is not NEL or NO-BREAK SPACE.
struct Space {
  bool white;
  std::size_t length;
};

// The ASCII White_Space characters: TAB, LF, VT, FF, CR and SPACE.
bool is_ascii_space(unsigned char byte) { return byte == ' ' || (byte >= 0x09 && byte <= 0x0D); }

Space space_at(std::string_view text, std::size_t pos) {
  auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) return {is_ascii_space(b0), 1};
  Decoded d = decode_utf8(text, pos);
  return {d.length > 1 && is_white_space(d.value), d.length};
}

}  // namespace

// Both trims step over ASCII bytes with one comparison each and decode only from the first
// byte past ASCII on, so the usual text costs no decoding.
std::string_view trim_start(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (!is_ascii_space(byte)) break;
      ++pos;
      continue;
    }
    Space s = space_at(text, pos);
    if (!s.white) break;
    pos += s.length;
  }
  return text.substr(pos);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    auto byte = static_cast<unsigned char>(text[end - 1]);
    if (byte < 0x80) {
      if (!is_ascii_space(byte)) break;
      --end;
      continue;
    }
    // Back to the lead byte of the last character: at most three continuation bytes.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    Space s = space_at(text, start);
    if (start + s.length != end || !s.white) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::string debug_quoted(std::string_view text) {
  auto hex = [](std::uint32_t value) {
    char buffer[16];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    return std::string(buffer, end);
  };
  auto printable = [](char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    // Format and separator characters that would be invisible or move the cursor.
    if (c == 0xAD || c == 0x61C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
        (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
        (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE000 && c <= 0xF8FF))
      return false;
    return true;
  };
  const bool well_formed = is_well_formed_utf8(text);
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    if (!well_formed && static_cast<unsigned char>(text[i]) >= 0x80) {
      // A byte that is not part of a character of the text.
      out += "\\x{" + hex(static_cast<unsigned char>(text[i])) + "}";
      ++i;
      continue;
    }
    Decoded d = decode_utf8(text, i);
    char32_t c = d.value;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case 0: out += "\\0"; break;
      default:
        if (printable(c)) {
          out.append(text.substr(i, d.length));
        } else {
          out += "\\u{" + hex(static_cast<std::uint32_t>(c)) + "}";
        }
    }
    i += d.length;
  }
  out += '"';
  return out;
}

}  // namespace unicode
