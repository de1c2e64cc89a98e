// Lossy UTF-8 decoding follows the usual "maximal subpart" rule: a lead byte and the
// continuation bytes that could still belong to it become one U+FFFD. Well-formed text, by
// far the common case, is recognised by the Unicode layer and passed on as it is.
#include "text_internal.hpp"

#include <utility>

#include "unicode/unicode.hpp"

namespace git_graph::detail {
namespace {

bool in(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// At a byte of 0x80 or above: the length of the well-formed sequence starting there, or 0 with
// `bad` set to the number of bytes that one replacement character stands for.
std::size_t valid_sequence(std::string_view s, std::size_t pos, std::size_t& bad) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  std::size_t need = 0;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (in(lead, 0xC2, 0xDF)) {
    need = 1;
  } else if (in(lead, 0xE0, 0xEF)) {
    need = 2;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (in(lead, 0xF0, 0xF4)) {
    need = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    bool ok = pos + i < s.size() && in(static_cast<unsigned char>(s[pos + i]), i == 1 ? low : 0x80,
                                       i == 1 ? high : 0xBF);
    if (!ok) {
      bad = i;
      return 0;
    }
  }
  return need + 1;
}

}  // namespace

std::string lossy_utf8(std::string&& bytes) {
  if (unicode::is_well_formed_utf8(bytes)) return std::move(bytes);
  return lossy_utf8(std::string_view(bytes));
}

std::string lossy_utf8(std::string_view bytes) {
  if (unicode::is_well_formed_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t copied = 0;  // bytes before this offset are already in `out`
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    std::size_t bad = 0;
    if (std::size_t length = valid_sequence(bytes, pos, bad)) {
      pos += length;
      continue;
    }
    out.append(bytes.substr(copied, pos - copied));
    unicode::append_utf8(out, U'\uFFFD');
    pos += bad;
    copied = pos;
  }
  out.append(bytes.substr(copied));
  return out;
}

}  // namespace git_graph::detail
