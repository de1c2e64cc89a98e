// Source decoding picks the first encoding that fits the bytes: UTF-8 behind a byte-order
// mark, plain UTF-8, else Windows-1252, which maps every byte to a character and so always
// fits. Encoding inverts each choice, so decoding and re-encoding gives the input back.
#include "advpl-syntax/encoding.hpp"

#include "unicode/unicode.hpp"

namespace advpl_syntax {
namespace {

// The characters of bytes 0x80..0x9F (WHATWG windows-1252 index). The five bytes the code
// page leaves undefined map to the C1 control of the same value.
constexpr char32_t high_controls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

SourceEncoding source_encoding(std::string_view bytes) {
  if (bytes.starts_with(unicode::byte_order_mark) &&
      unicode::is_well_formed_utf8(bytes.substr(unicode::byte_order_mark.size()))) {
    return SourceEncoding::Utf8Bom;
  }
  return unicode::is_well_formed_utf8(bytes) ? SourceEncoding::Utf8 : SourceEncoding::Windows1252;
}

std::string from_windows1252(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 8);
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      text.push_back(ch);
    } else if (b < 0xA0) {
      unicode::append_utf8(text, high_controls[b - 0x80]);
    } else {
      unicode::append_utf8(text, b);
    }
  }
  return text;
}

}  // namespace

std::string_view encoding_name(SourceEncoding encoding) {
  switch (encoding) {
    case SourceEncoding::Utf8:
      return "utf-8";
    case SourceEncoding::Utf8Bom:
      return "utf-8-bom";
    case SourceEncoding::Windows1252:
      return "cp1252";
  }
  return "utf-8";
}

DecodedSource decode_source(std::string_view bytes) {
  switch (SourceEncoding encoding = source_encoding(bytes)) {
    case SourceEncoding::Utf8Bom: return {std::string(bytes.substr(unicode::byte_order_mark.size())), encoding};
    case SourceEncoding::Utf8: return {std::string(bytes), encoding};
    case SourceEncoding::Windows1252: break;
  }
  return {from_windows1252(bytes), SourceEncoding::Windows1252};
}

DecodedSource decode_source(std::string&& bytes) {
  switch (SourceEncoding encoding = source_encoding(bytes)) {
    case SourceEncoding::Utf8Bom:
      bytes.erase(0, unicode::byte_order_mark.size());
      return {std::move(bytes), encoding};
    case SourceEncoding::Utf8: return {std::move(bytes), encoding};
    case SourceEncoding::Windows1252: break;
  }
  return {from_windows1252(bytes), SourceEncoding::Windows1252};
}

std::uint8_t windows1252_byte(char32_t character) {
  if (character < 0x80) return static_cast<std::uint8_t>(character);
  if (character >= 0x100) {
    for (std::uint8_t i = 0; i < 32; ++i)
      if (high_controls[i] == character) return static_cast<std::uint8_t>(0x80 + i);
    return '?';
  }
  return static_cast<std::uint8_t>(character);
}

std::string encode_source(std::string_view text, SourceEncoding encoding) {
  switch (encoding) {
    case SourceEncoding::Utf8:
      return std::string(text);
    case SourceEncoding::Utf8Bom: {
      std::string out;
      out.reserve(unicode::byte_order_mark.size() + text.size());
      out += unicode::byte_order_mark;
      out += text;
      return out;
    }
    case SourceEncoding::Windows1252:
      break;
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    unicode::Decoded d = unicode::decode_utf8(text, pos);
    out.push_back(static_cast<char>(windows1252_byte(d.value)));
    pos += d.length;
  }
  return out;
}

}  // namespace advpl_syntax
