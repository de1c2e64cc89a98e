// The JSON, Markdown and plain-text formatters that format_document dispatches to.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace doc_view {

// A bound of the size format_json gives the text: every value starts a line at most two blanks
// per level deep and is written no longer than read, a number in at most 24 bytes.
std::size_t json_output_bound(std::string_view text);

// The JSON document pretty-printed with two blanks per level, members in reading order;
// fails with "JSON inválido: {message} at line {} column {}".
base::Result<std::string> format_json(std::string_view text);

// Markdown tidied line by line: trailing blanks removed (two-blank hard breaks kept), one
// empty line around headings and fenced blocks, runs of empty lines collapsed. Infallible.
std::string format_markdown(std::string_view text);

// Plain text with trailing white space removed from every line and no empty lines at the
// end. Infallible.
std::string format_text(std::string_view text);

}  // namespace doc_view
