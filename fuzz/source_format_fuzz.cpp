// libFuzzer target for the source formatter. The input is the content of a source file, decoded
// as the format command does. With the command's options the formatter keeps every character
// that is not white space, in order, and formatting its output again gives the same output.
// With other options, chosen from the input's length, it keeps the characters too (ASCII case
// aside when keywords are upper-cased). A source past the nesting limit fails, with the
// limit's message. Every call keeps to a bound of output and time per input byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "advpl-format/format.hpp"
#include "advpl-syntax/encoding.hpp"
#include "budget.hpp"
#include "check.hpp"
#include "unicode/unicode.hpp"

namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The text without its White_Space characters, ASCII upper-cased when `fold_case` is set.
std::string ink(std::string_view text, bool fold_case) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    unicode::Decoded d = unicode::decode_utf8(text, pos);
    if (!unicode::is_white_space(d.value)) {
      for (char c : text.substr(pos, d.length)) out += fold_case ? ascii_upper(c) : c;
    }
    pos += d.length;
  }
  return out;
}

// The most a result may take: every line of the text (and the empty one after its last LF),
// indented by at most max_open_blocks levels of `width` bytes and ended by an LF.
std::size_t result_bound(std::string_view text, std::size_t width) {
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return text.size() + lines * (advpl_format::max_open_blocks * width + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text = advpl_syntax::decode_source(bytes).text;

  const advpl_format::FormatOptions command_options;
  auto formatted = fuzz_budget::timed(size, [&] { return advpl_format::format_source(text, command_options); });
  if (!formatted) {
    FUZZ_CHECK(formatted.error() == "fonte com mais de 1024 níveis de blocos abertos");
    return 0;
  }
  FUZZ_CHECK(formatted->size() <= result_bound(text, command_options.indent_width));
  FUZZ_CHECK(ink(*formatted, false) == ink(text, false));
  auto again = advpl_format::format_source(*formatted, command_options);
  FUZZ_CHECK(again.has_value() && *again == *formatted);

  advpl_format::FormatOptions other;
  other.indent_width = size % 5;
  other.use_tabs = size % 2 == 1;
  other.uppercase_keywords = size % 3 == 0;
  other.trim_trailing_whitespace = size % 7 != 0;
  other.final_newline = size % 11 != 0;
  auto varied = fuzz_budget::timed(size, [&] { return advpl_format::format_source(text, other); });
  FUZZ_CHECK(varied.has_value());
  FUZZ_CHECK(varied->size() <= result_bound(text, other.use_tabs ? 1 : other.indent_width));
  FUZZ_CHECK(ink(*varied, other.uppercase_keywords) == ink(text, other.uppercase_keywords));
  return 0;
}
