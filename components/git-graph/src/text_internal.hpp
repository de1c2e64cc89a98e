// Text helpers the git tools share: lossy UTF-8 decoding of git's output and the Unicode
// White_Space rules used to trim it and split it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace git_graph::detail {

// `bytes` as UTF-8, each invalid sequence (its maximal valid prefix) replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// The same for an owned text, handed back without a copy when it is already valid.
std::string lossy_utf8(std::string&& bytes);

// The non-ASCII part of white_space_at.
std::size_t non_ascii_white_space_at(std::string_view text, std::size_t pos);

// Byte length of the White_Space character that starts at `pos`, 0 when there is none.
// Inline because the log parser asks it for nearly every byte, and nearly all are ASCII.
inline std::size_t white_space_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D) ? 1 : 0;
  return non_ascii_white_space_at(text, pos);
}

// Byte length of the White_Space character that ends right before `end`, 0 when there is none.
std::size_t white_space_before(std::string_view text, std::size_t end);

// `text` without White_Space characters at either end.
std::string_view trim(std::string_view text);

}  // namespace git_graph::detail
