// The AdvPL/TLPP source formatter: re-indents every line by the keywords that open and
// close blocks, leaves continuation lines as written, moves directives to column 0, trims
// trailing blanks and can upper-case keywords.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/text_sink.hpp"

namespace advpl_format {

// How a source is laid out.
struct FormatOptions {
  std::size_t indent_width = 2;          // blanks per level when use_tabs is off
  bool use_tabs = false;                 // one tab per level instead
  bool uppercase_keywords = false;       // upper-case every keyword first
  bool trim_trailing_whitespace = true;  // trailing white space removed from every line
  bool final_newline = true;             // the result ends with a line feed
};

// The most blocks that may be open at once; real sources stay far below it.
inline constexpr std::size_t max_open_blocks = 1024;

// The re-indented source, always with LF line ends, handed to `out` in pieces as it is made:
// the output of a deeply nested source is many times its size, so it need not be held whole.
// Fails with "fonte com mais de 1024 níveis de blocos abertos" when more than max_open_blocks
// blocks are open at once, and with an empty text when `out` refuses a piece.
base::Status format_source(std::string_view text, const FormatOptions& options, const base::TextSink& out);

// The same, the pieces joined into one text.
base::Result<std::string> format_source(std::string_view text, const FormatOptions& options);

}  // namespace advpl_format
