// A small XML re-indenter: reads elements, text runs and markup copied as written (comments,
// CDATA, processing instructions, declarations), checks that tags balance and writes them
// back with two blanks per level, short text-only elements on one line. It streams: no tree
// of the document is built.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/text_sink.hpp"

namespace doc_view {

// The deepest element nesting the formatter accepts.
inline constexpr std::size_t max_xml_depth = 1024;

// The re-indented document handed to `out` in pieces as it is made (nested elements make an
// output many times the document's size), or the Portuguese text of the first structural
// fault, found after the pieces before it went out; an empty text when `out` refused a piece.
// A blank text comes back unchanged.
base::Status format_xml(std::string_view text, const base::TextSink& out);

// The same, the pieces joined into one text; nothing is written before a fault.
base::Result<std::string> format_xml(std::string_view text);

// The text inside a tag with each run of white space between its parts made one blank and
// white space before "/" or ">" removed; quoted values are kept exactly.
std::string normalize_tag(std::string_view tag_text);

}  // namespace doc_view
