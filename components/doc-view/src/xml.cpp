// The reader walks the text once, from one "<" to the next, keeping the elements whose
// closing tag is still to come on an explicit stack; every search moves forward, so the work
// is linear. Nesting is bounded by max_xml_depth because the writer (and the tree's own
// destruction) recurses once per level.
#include "doc-view/xml.hpp"

#include <utility>

#include "doc-view/text.hpp"
#include "text_internal.hpp"
#include "unicode/unicode.hpp"

namespace doc_view {
namespace {

using detail::char_at;
using unicode::trim;

// Position of the first `end_char` outside a run quoted with '"' or '\'', from `from`.
std::size_t find_outside_quotes(std::string_view text, std::size_t from, char end_char) {
  char quote = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == end_char) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Position of the ">" that ends a "<!" declaration: quotes and [ ] brackets are skipped.
std::size_t find_declaration_end(std::string_view text, std::size_t from) {
  char quote = 0;
  std::size_t depth = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth > 0) --depth;
    } else if (c == '>' && depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The name of a tag text: up to its first white space or "/".
std::string_view tag_name(std::string_view tag_text) {
  std::size_t i = 0;
  while (i < tag_text.size()) {
    if (tag_text[i] == '/') break;
    detail::CharInfo c = char_at(tag_text, i);
    if (c.white_space) break;
    i += c.length;
  }
  return tag_text.substr(0, i);
}

std::string fault(std::string_view detail_text) {
  std::string out = "XML inválido: ";
  out += detail_text;
  return out;
}

base::Result<std::vector<XmlNode>> parse_xml(std::string_view text) {
  std::vector<OpenElement> stack;
  std::vector<XmlNode> top;
  std::size_t pos = 0;
  while (true) {
    std::size_t lt = text.find('<', pos);
    if (lt == std::string_view::npos) {
      std::string_view rest = text.substr(pos);
      if (detail::has_non_space(rest)) push_xml_child(stack, top, XmlNode{XmlText{std::string(rest)}});
      break;
    }
    std::string_view run = text.substr(pos, lt - pos);
    if (detail::has_non_space(run)) push_xml_child(stack, top, XmlNode{XmlText{std::string(run)}});

    std::string_view rest = text.substr(lt);
    std::size_t length = 0;  // of the markup read at lt
    if (rest.starts_with("<!--")) {
      std::size_t end = rest.find("-->");
      if (end == std::string_view::npos) return base::fail(fault("comentário <!-- sem -->"));
      length = end + 3;
      push_xml_child(stack, top, XmlNode{XmlVerbatim{std::string(rest.substr(0, length))}});
    } else if (rest.starts_with("<![CDATA[")) {
      std::size_t end = rest.find("]]>");
      if (end == std::string_view::npos) return base::fail(fault("CDATA sem ]]>"));
      length = end + 3;
      push_xml_child(stack, top, XmlNode{XmlVerbatim{std::string(rest.substr(0, length))}});
    } else if (rest.starts_with("<?")) {
      std::size_t end = rest.find("?>");
      if (end == std::string_view::npos) return base::fail(fault("instrução <? sem ?>"));
      length = end + 2;
      push_xml_child(stack, top, XmlNode{XmlVerbatim{std::string(rest.substr(0, length))}});
    } else if (rest.starts_with("<!")) {
      std::size_t end = find_declaration_end(rest, 2);
      if (end == std::string_view::npos) return base::fail(fault("declaração <! sem >"));
      length = end + 1;
      push_xml_child(stack, top, XmlNode{XmlVerbatim{std::string(rest.substr(0, length))}});
    } else if (rest.starts_with("</")) {
      std::size_t end = rest.find('>');
      if (end == std::string_view::npos) return base::fail(fault("tag de fechamento sem >"));
      length = end + 1;
      std::string_view name = trim(rest.substr(2, end - 2));
      if (stack.empty()) return base::fail(fault("</" + std::string(name) + "> sem tag de abertura"));
      if (stack.back().name != name) {
        return base::fail(fault("<" + stack.back().name + "> fechado por </" + std::string(name) + ">"));
      }
      OpenElement open = std::move(stack.back());
      stack.pop_back();
      XmlElement element{std::move(open.open_tag), std::move(open.name), std::move(open.children), false};
      push_xml_child(stack, top, XmlNode{std::move(element)});
    } else {
      std::size_t end = find_outside_quotes(rest, 1, '>');
      if (end == std::string_view::npos) return base::fail(fault("tag de abertura sem >"));
      length = end + 1;
      std::string_view inside = rest.substr(1, end - 1);
      std::string_view without_end = unicode::trim_end(inside);
      bool self_closing = without_end.ends_with('/');
      if (self_closing) inside = without_end.substr(0, without_end.size() - 1);
      std::string_view tag_text = trim(inside);
      std::string_view name = tag_name(tag_text);
      if (name.empty()) return base::fail(fault("tag sem nome"));
      if (stack.size() >= max_xml_depth) {
        return base::fail(fault("mais de " + std::to_string(max_xml_depth) + " níveis de elementos aninhados"));
      }
      std::string open_tag = "<";
      open_tag += normalize_tag(tag_text);
      open_tag += self_closing ? "/>" : ">";
      if (self_closing) {
        push_xml_child(stack, top, XmlNode{XmlElement{std::move(open_tag), std::string(name), {}, true}});
      } else {
        stack.push_back(OpenElement{std::move(open_tag), std::string(name), {}});
      }
    }
    pos = lt + length;
  }
  if (!stack.empty()) return base::fail(fault("<" + stack.back().name + "> sem fechamento"));
  return top;
}

void append_indent(std::string& out, std::size_t depth) { out.append(2 * depth, ' '); }

void append_close_tag(std::string& out, const std::string& name) {
  out += "</";
  out += name;
  out += '>';
}

}  // namespace

std::string normalize_tag(std::string_view tag_text) {
  std::string out;
  out.reserve(tag_text.size());
  bool pending = false;
  auto blank_allowed = [&out] { return !out.empty() && out.back() != ' ' && out.back() != '<'; };
  std::size_t i = 0;
  while (i < tag_text.size()) {
    char c = tag_text[i];
    if (c == '"' || c == '\'') {
      if (pending && blank_allowed()) out.push_back(' ');
      pending = false;
      std::size_t close = tag_text.find(c, i + 1);
      std::size_t stop = close == std::string_view::npos ? tag_text.size() : close + 1;
      out.append(tag_text.substr(i, stop - i));
      i = stop;
      continue;
    }
    detail::CharInfo info = char_at(tag_text, i);
    if (info.white_space) {
      pending = true;
    } else {
      if (pending && blank_allowed() && c != '/' && c != '>') out.push_back(' ');
      pending = false;
      out.append(tag_text.substr(i, info.length));
    }
    i += info.length;
  }
  return out;
}

void push_xml_child(std::vector<OpenElement>& stack, std::vector<XmlNode>& top, XmlNode node) {
  if (stack.empty()) {
    top.push_back(std::move(node));
  } else {
    stack.back().children.push_back(std::move(node));
  }
}

void write_xml_node(const XmlNode& node, std::size_t depth, std::string& out) {
  if (const auto* text = std::get_if<XmlText>(&node.value)) {
    std::string_view rest = trim(text->text);
    while (!rest.empty()) {
      std::size_t lf = rest.find('\n');
      std::string_view line = trim(rest.substr(0, lf));
      if (!line.empty()) {
        append_indent(out, depth);
        out += line;
        out += '\n';
      }
      if (lf == std::string_view::npos) break;
      rest.remove_prefix(lf + 1);
    }
    return;
  }
  if (const auto* verbatim = std::get_if<XmlVerbatim>(&node.value)) {
    append_indent(out, depth);
    out += trim(verbatim->text);
    out += '\n';
    return;
  }
  const XmlElement& element = std::get<XmlElement>(node.value);
  if (element.children.empty()) {
    append_indent(out, depth);
    out += element.open_tag;
    if (!element.self_closing) append_close_tag(out, element.name);
    out += '\n';
    return;
  }
  bool text_only = true;
  for (const XmlNode& child : element.children) {
    if (!std::holds_alternative<XmlText>(child.value)) {
      text_only = false;
      break;
    }
  }
  if (text_only) {
    std::string joined;
    for (const XmlNode& child : element.children) {
      std::string_view part = trim(std::get<XmlText>(child.value).text);
      if (part.empty()) continue;
      if (!joined.empty()) joined += ' ';
      joined += part;
    }
    // The whole line, its LF included, must fit in 100 bytes.
    if (joined.find('\n') == std::string::npos &&
        2 * depth + element.open_tag.size() + joined.size() + element.name.size() + 4 <= 100) {
      append_indent(out, depth);
      out += element.open_tag;
      out += joined;
      append_close_tag(out, element.name);
      out += '\n';
      return;
    }
  }
  append_indent(out, depth);
  out += element.open_tag;
  out += '\n';
  for (const XmlNode& child : element.children) write_xml_node(child, depth + 1, out);
  append_indent(out, depth);
  append_close_tag(out, element.name);
  out += '\n';
}

base::Result<std::string> format_xml(std::string_view text) {
  LineEnding ending = detect_line_ending(text);
  bool had_mark = has_byte_order_mark(text);
  std::string_view body = strip_byte_order_mark(text);
  if (!detail::has_non_space(body)) return std::string(text);
  auto nodes = parse_xml(body);
  if (!nodes) return base::fail(std::move(nodes).error());
  std::string out;
  out.reserve(body.size() + body.size() / 4 + 16);
  for (const XmlNode& node : *nodes) write_xml_node(node, 0, out);
  return detail::finish_with_mark(out, ending, had_mark);
}

}  // namespace doc_view
