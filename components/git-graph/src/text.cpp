// Lossy UTF-8 decoding follows the usual "maximal subpart" rule: a lead byte and the
// continuation bytes that could still belong to it become one U+FFFD. White_Space is the
// fixed Unicode set (ASCII blanks, NEL, NBSP, the U+2000 block and friends).
#include "text_internal.hpp"

namespace git_graph::detail {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool in(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// Length of the well-formed sequence at `pos`, or 0 with `bad` set to the number of bytes that
// one replacement character stands for.
std::size_t valid_sequence(std::string_view s, std::size_t pos, std::size_t& bad) {
  auto at = [&](std::size_t i) -> int { return pos + i < s.size() ? static_cast<unsigned char>(s[pos + i]) : -1; };
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (lead < 0x80) return 1;
  std::size_t need = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (in(lead, 0xC2, 0xDF)) {
    need = 1;
  } else if (in(lead, 0xE0, 0xEF)) {
    need = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (in(lead, 0xF0, 0xF4)) {
    need = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    int byte = at(i);
    bool ok = byte >= 0 && (i == 1 ? in(static_cast<unsigned char>(byte), low, high)
                                   : in(static_cast<unsigned char>(byte), 0x80, 0xBF));
    if (!ok) {
      bad = i;
      return 0;
    }
  }
  return need + 1;
}

}  // namespace

namespace {

// Offset of the first byte that starts an invalid sequence, or the size when there is none.
std::size_t first_invalid(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    std::size_t bad = 0;
    std::size_t length = valid_sequence(bytes, pos, bad);
    if (length == 0) return pos;
    pos += length;
  }
  return pos;
}

}  // namespace

std::string lossy_utf8(std::string&& bytes) {
  if (first_invalid(bytes) == bytes.size()) return std::move(bytes);
  return lossy_utf8(std::string_view(bytes));
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  std::size_t copied = 0;  // bytes before this offset are already in `out`
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    std::size_t bad = 0;
    std::size_t length = valid_sequence(bytes, pos, bad);
    if (length > 0) {
      pos += length;
      continue;
    }
    if (out.empty()) out.reserve(bytes.size() + 8);
    out.append(bytes.substr(copied, pos - copied));
    out.append(replacement);
    pos += bad;
    copied = pos;
  }
  if (copied == 0) return std::string(bytes);
  out.append(bytes.substr(copied));
  return out;
}

std::size_t non_ascii_white_space_at(std::string_view t, std::size_t pos) {
  if (pos >= t.size()) return 0;
  auto b = [&](std::size_t i) -> unsigned char {
    return pos + i < t.size() ? static_cast<unsigned char>(t[pos + i]) : 0;
  };
  const unsigned char c = b(0);
  if (c == ' ' || in(c, 0x09, 0x0D)) return 1;
  if (c == 0xC2) return b(1) == 0x85 || b(1) == 0xA0 ? 2 : 0;
  if (c == 0xE1) return b(1) == 0x9A && b(2) == 0x80 ? 3 : 0;
  if (c == 0xE3) return b(1) == 0x80 && b(2) == 0x80 ? 3 : 0;
  if (c == 0xE2) {
    if (b(1) == 0x80) {
      unsigned char d = b(2);
      return in(d, 0x80, 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF ? 3 : 0;
    }
    if (b(1) == 0x81) return b(2) == 0x9F ? 3 : 0;
  }
  return 0;
}

std::size_t white_space_before(std::string_view text, std::size_t end) {
  for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
    if (white_space_at(text, end - length) == length) return length;
  }
  return 0;
}

std::string_view trim(std::string_view text) {
  std::size_t start = 0;
  while (std::size_t n = white_space_at(text, start)) start += n;
  std::size_t end = text.size();
  while (end > start) {
    std::size_t n = white_space_before(text, end);
    if (n == 0 || end - n < start) break;
    end -= n;
  }
  return text.substr(start, end - start);
}

}  // namespace git_graph::detail
