// A small XML re-indenter: reads elements, text runs and markup copied as written (comments,
// CDATA, processing instructions, declarations), checks that tags balance and writes them
// back with two blanks per level, short text-only elements on one line. The tree types are
// what write_xml_node lays out; format_xml streams and builds no tree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"

namespace doc_view {

struct XmlNode;

// An element: its normalised opening tag, its name as written and its children.
struct XmlElement {
  std::string open_tag;          // "<" + normalised tag text + ">" (or "/>" when self-closing)
  std::string name;              // case kept
  std::vector<XmlNode> children;
  bool self_closing = false;     // then there are no children
};

// The raw characters between two pieces of markup, untrimmed; never blank.
struct XmlText {
  std::string text;
};

// A whole comment, CDATA section, processing instruction or "<!" declaration.
struct XmlVerbatim {
  std::string text;
};

// One node of the tree, owned by its parent element or by the top-level list.
struct XmlNode {
  std::variant<XmlElement, XmlText, XmlVerbatim> value;
};

// The deepest element nesting the formatter accepts; the writer recurses once per level.
inline constexpr std::size_t max_xml_depth = 1024;

// The re-indented document, or the Portuguese text of the first structural fault. A blank
// text comes back unchanged.
base::Result<std::string> format_xml(std::string_view text);

// Appends the lines of `node`, indented two blanks per `depth` level, to `out`: the layout
// format_xml gives the same document, through the same writer.
void write_xml_node(const XmlNode& node, std::size_t depth, std::string& out);

// The text inside a tag with each run of white space between its parts made one blank and
// white space before "/" or ">" removed; quoted values are kept exactly.
std::string normalize_tag(std::string_view tag_text);

}  // namespace doc_view
