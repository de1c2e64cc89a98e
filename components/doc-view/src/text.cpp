// Line endings, the final line break and the byte-order mark, shared by every formatter,
// and the tolerant character helper of this component.
#include "doc-view/text.hpp"

#include <cstring>

#include "text_internal.hpp"
#include "unicode/unicode.hpp"

namespace doc_view {

LineEnding detect_line_ending(std::string_view text) {
  std::size_t pairs = 0;
  std::size_t feeds = 0;
  const char* data = text.data();
  const char* end = data + text.size();
  for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr; ++p) {
    ++feeds;
    if (p != data && p[-1] == '\r') ++pairs;
  }
  if (pairs == 0) return LineEnding::Lf;
  return pairs >= feeds / 2 ? LineEnding::CrLf : LineEnding::Lf;
}

std::string finish_output(std::string_view text, LineEnding ending) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (text.empty()) return {};
  if (ending == LineEnding::Lf) {
    std::string out;
    out.reserve(text.size() + 1);
    out.append(text);
    out.push_back('\n');
    return out;
  }
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  std::size_t start = 0;
  while (true) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) break;
    out.append(text.substr(start, lf - start));
    // A pair that is already there is kept as it is, never doubled.
    if (lf == 0 || text[lf - 1] != '\r') out.push_back('\r');
    out.push_back('\n');
    start = lf + 1;
  }
  out.append(text.substr(start));
  // The appended final line break; a CR already in front of it makes the pair.
  if (out.empty() || out.back() != '\r') out.push_back('\r');
  out.push_back('\n');
  return out;
}

std::string normalize_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (true) {
    std::size_t cr = text.find("\r\n", start);
    if (cr == std::string_view::npos) break;
    out.append(text.substr(start, cr - start));
    out.push_back('\n');
    start = cr + 2;
  }
  out.append(text.substr(start));
  return out;
}

bool has_byte_order_mark(std::string_view text) { return text.starts_with(unicode::byte_order_mark); }

std::string_view strip_byte_order_mark(std::string_view text) {
  if (has_byte_order_mark(text)) text.remove_prefix(unicode::byte_order_mark.size());
  return text;
}

namespace detail {

CharInfo char_at(std::string_view text, std::size_t pos) {
  auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) return {1, unicode::is_white_space(byte)};
  unicode::Decoded d = unicode::decode_utf8(text, pos);
  // A malformed byte comes back alone with its own value; it must not pass for U+0085 or
  // U+00A0, which are White_Space.
  if (d.length == 1) return {1, false};
  return {d.length, unicode::is_white_space(d.value)};
}

std::string to_lf(std::string_view text) {
  std::string out = normalize_crlf(text);
  for (char& c : out) {
    if (c == '\r') c = '\n';
  }
  return out;
}

std::string finish_with_mark(std::string_view text, LineEnding ending, bool had_mark) {
  std::string finished = finish_output(text, ending);
  if (!had_mark) return finished;
  std::string out;
  out.reserve(unicode::byte_order_mark.size() + finished.size());
  out.append(unicode::byte_order_mark);
  out.append(finished);
  return out;
}

bool FinishingSink::send(std::string_view bytes) {
  if (refused_) return false;
  std::string_view out = bytes;
  if (mark_) {
    converted_.assign(unicode::byte_order_mark);
    mark_ = false;
  } else {
    converted_.clear();
  }
  if (ending_ == LineEnding::CrLf) {
    std::size_t start = 0;
    while (true) {
      std::size_t lf = bytes.find('\n', start);
      if (lf == std::string_view::npos) break;
      converted_.append(bytes.substr(start, lf - start));
      // A pair already there is kept as it is, never doubled.
      char before = lf > 0 ? bytes[lf - 1] : last_;
      if (before != '\r') converted_.push_back('\r');
      converted_.push_back('\n');
      start = lf + 1;
    }
    converted_.append(bytes.substr(start));
    out = converted_;
  } else if (!converted_.empty()) {
    converted_.append(bytes);
    out = converted_;
  }
  if (!bytes.empty()) {
    last_ = bytes.back();
    wrote_text_ = true;
  }
  if (!out.empty() && !sink_(out)) refused_ = true;
  return !refused_;
}

bool FinishingSink::put(std::string_view piece) {
  if (piece.empty()) return !refused_;
  if (held_lf_ && !send("\n")) return false;
  held_lf_ = piece.back() == '\n';
  if (held_lf_) piece.remove_suffix(1);
  return send(piece);
}

bool FinishingSink::end() {
  // finish_output: the final LF goes, and one ends whatever is left.
  return send(wrote_text_ ? "\n" : "");
}

}  // namespace detail
}  // namespace doc_view
