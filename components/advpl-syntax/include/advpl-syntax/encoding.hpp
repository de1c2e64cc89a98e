// Source text encodings: AdvPL/TLPP files are UTF-8, UTF-8 behind a byte-order mark or
// Windows-1252. Decoding never fails and encoding back gives the original bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace advpl_syntax {

enum class SourceEncoding : std::uint8_t { Utf8, Utf8Bom, Windows1252 };

// "utf-8", "utf-8-bom" or "cp1252".
std::string_view encoding_name(SourceEncoding encoding);

// A source file's text (UTF-8) and the encoding its bytes were found in.
struct DecodedSource {
  std::string text;
  SourceEncoding encoding = SourceEncoding::Utf8;
};

// Decodes the whole content of a file; infallible.
DecodedSource decode_source(std::string_view bytes);
// The same, reusing the bytes for the text when they are UTF-8 already.
DecodedSource decode_source(std::string&& bytes);

// The complete new content of the file for `text` in `encoding`; characters Windows-1252
// cannot hold become "?".
std::string encode_source(std::string_view text, SourceEncoding encoding);

// The Windows-1252 byte for one character, "?" (0x3F) when there is none.
std::uint8_t windows1252_byte(char32_t character);

// The failure of reading or writing a source file as a whole; shown "io: {system message}",
// the message as the caller had it from the system.
struct SourceIoError {
  std::string system_text;
  std::string to_string() const { return "io: " + system_text; }
};

}  // namespace advpl_syntax
