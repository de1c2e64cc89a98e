// Two forward passes over bytes. The first drops comments, the second drops trailing commas;
// both follow strings ('"' enters and leaves, '\' takes the next byte along) so that comment
// markers and commas inside strings are kept. Only ASCII bytes carry meaning, so a multi-byte
// character is always copied or dropped whole.
#include "jsonc_internal.hpp"

namespace tds {
namespace {

// Copies the string that opens with the '"' at `open` to `out` and gives the offset after its
// closing '"' (the text's end when it has none). A '\\' takes the next byte along, so an
// escaped quote never ends it; a '\\' that is the last byte is copied alone.
size_t copy_string(std::string_view text, size_t open, std::string& out) {
  const size_t n = text.size();
  size_t i = open + 1;
  while (i < n && text[i] != '"') i += text[i] == '\\' && i + 1 < n ? 2 : 1;
  const size_t end = i < n ? i + 1 : n;
  out.append(text.substr(open, end - open));
  return end;
}

// Copies the strings of the text as they stand and hands every other byte's offset to `step`,
// which appends what it keeps to `out` and gives the offset to go on from.
template <class Step>
std::string outside_strings(std::string_view text, Step step) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) i = text[i] == '"' ? copy_string(text, i, out) : step(i, out);
  return out;
}

std::string strip_comments(std::string_view text) {
  const size_t n = text.size();
  return outside_strings(text, [&](size_t i, std::string& out) {
    if (text[i] == '/' && i + 1 < n && text[i + 1] == '/') {
      // The LF that ends the comment stays, so the lines of the result match the file's.
      size_t lf = text.find('\n', i + 2);
      return lf == std::string_view::npos ? n : lf;
    }
    if (text[i] == '/' && i + 1 < n && text[i + 1] == '*') {
      // The search starts after "/*" so that "/*/" does not close itself.
      size_t close = text.find("*/", i + 2);
      return close == std::string_view::npos ? n : close + 2;
    }
    out += text[i];
    return i + 1;
  });
}

bool is_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

std::string strip_trailing_commas(std::string_view text) {
  const size_t n = text.size();
  return outside_strings(text, [&](size_t i, std::string& out) {
    if (text[i] == ',') {
      size_t next = i + 1;
      while (next < n && is_blank(text[next])) ++next;
      // The blanks are copied on the following turns.
      if (next < n && (text[next] == ']' || text[next] == '}')) return i + 1;
    }
    out += text[i];
    return i + 1;
  });
}

}  // namespace

std::string strip_jsonc(std::string_view text) { return strip_trailing_commas(strip_comments(text)); }

}  // namespace tds
