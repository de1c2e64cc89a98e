// The names that write_file and lock_file give to files beside a target: a hidden name made
// of the target's own name and a suffix, cut so that it fits wherever the target's name fits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace files::detail {

// The longest name of a folder entry: 255 bytes on POSIX systems, 255 UTF-16 units on Windows.
inline constexpr std::size_t max_name_length = 255;

// True for a unit that continues a character rather than starting one (a UTF-8 continuation
// byte, the second half of a UTF-16 surrogate pair).
inline bool continues_character(char unit) { return (static_cast<unsigned char>(unit) & 0xC0) == 0x80; }
inline bool continues_character(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// "." + `name` + `suffix`, with as much of `name` left out at its end (whole characters) as
// the result needs to stay within max_name_length.
template <class Char>
std::basic_string<Char> name_beside(std::basic_string_view<Char> name, std::basic_string_view<Char> suffix) {
  std::size_t keep = name.size();
  const std::size_t room = max_name_length > suffix.size() + 1 ? max_name_length - suffix.size() - 1 : 0;
  if (keep > room) {
    keep = room;
    while (keep > 0 && continues_character(name[keep])) --keep;
  }
  std::basic_string<Char> result(1, Char('.'));
  result.append(name.substr(0, keep));
  result.append(suffix);
  return result;
}

}  // namespace files::detail
