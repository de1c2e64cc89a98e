// Two forward passes over bytes. The first drops comments, the second drops trailing commas;
// both follow strings ('"' enters and leaves, '\' takes the next byte along) so that comment
// markers and commas inside strings are kept. Only ASCII bytes carry meaning, so a multi-byte
// character is always copied or dropped whole.
#include "jsonc_internal.hpp"

namespace tds {
namespace {

std::string strip_comments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  bool in_string = false;
  size_t i = 0;
  while (i < n) {
    char c = text[i];
    if (in_string) {
      out += c;
      if (c == '"') {
        in_string = false;
      } else if (c == '\\' && i + 1 < n) {
        out += text[i + 1];
        ++i;
      }
      ++i;
      continue;
    }
    if (c == '"') {
      out += c;
      in_string = true;
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      // The LF that ends the comment stays, so the lines of the result match the file's.
      size_t lf = text.find('\n', i + 2);
      i = lf == std::string_view::npos ? n : lf;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      // The search starts after "/*" so that "/*/" does not close itself.
      size_t close = text.find("*/", i + 2);
      i = close == std::string_view::npos ? n : close + 2;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

bool is_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

std::string strip_trailing_commas(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  bool in_string = false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (in_string) {
      out += c;
      if (c == '"') {
        in_string = false;
      } else if (c == '\\' && i + 1 < n) {
        out += text[++i];
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
      out += c;
      continue;
    }
    if (c == ',') {
      size_t next = i + 1;
      while (next < n && is_blank(text[next])) ++next;
      // The blanks are copied by the loop itself on the following turns.
      if (next < n && (text[next] == ']' || text[next] == '}')) continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

std::string strip_jsonc(std::string_view text) { return strip_trailing_commas(strip_comments(text)); }

}  // namespace tds
