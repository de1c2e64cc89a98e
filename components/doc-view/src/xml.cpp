// The reader walks the text once, from one "<" to the next, keeping the elements whose
// closing tag is still to come on an explicit stack; every search moves forward, so the work
// is linear. It hands what it reads straight to the writer instead of building a tree: an
// element's opening tag goes out at once, and its text children wait until the element
// closes (then it may fit on one line) or until a child of another kind arrives. Texts and
// names are views into the document; only the normalised tag is built, in one reused
// buffer. Nesting is bounded by max_xml_depth.
#include "xml_internal.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "doc-view/text.hpp"
#include "text_internal.hpp"
#include "unicode/unicode.hpp"

namespace doc_view {
namespace {

using detail::char_at;
using detail::has_non_space;

// ASCII bytes by what the reader and the tag normaliser must know of them; bytes from 0x80
// up go through the Unicode helpers.
constexpr std::uint8_t ascii_other = 0;
constexpr std::uint8_t ascii_space = 1;  // White_Space: TAB to CR and SPACE
constexpr std::uint8_t ascii_quote = 2;  // '"' and '\''
constexpr std::uint8_t non_ascii = 3;
constexpr std::array<std::uint8_t, 256> byte_class = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned c = 0x80; c < 256; ++c) table[c] = non_ascii;
  for (unsigned c = 0x09; c <= 0x0D; ++c) table[c] = ascii_space;
  table[' '] = ascii_space;
  table['"'] = ascii_quote;
  table['\''] = ascii_quote;
  return table;
}();

std::uint8_t class_of(char c) { return byte_class[static_cast<unsigned char>(c)]; }

// Position of the ">" that ends an opening tag, the first one outside a run quoted with '"'
// or '\'', from `from`; the bytes that matter are found through a table.
constexpr std::array<bool, 256> tag_stop = [] {
  std::array<bool, 256> table{};
  table['"'] = table['\''] = table['>'] = true;
  return table;
}();

std::size_t find_tag_end(std::string_view text, std::size_t from) {
  const std::size_t n = text.size();
  std::size_t i = from;
  while (true) {
    while (i < n && !tag_stop[static_cast<unsigned char>(text[i])]) ++i;
    if (i >= n) return std::string_view::npos;
    if (text[i] == '>') return i;
    std::size_t close = text.find(text[i], i + 1);
    if (close == std::string_view::npos) return std::string_view::npos;
    i = close + 1;
  }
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
    char c = tag_text[i];
    std::uint8_t cls = class_of(c);
    if (cls == non_ascii) {
      detail::CharInfo info = char_at(tag_text, i);
      if (info.white_space) break;
      i += info.length;
      continue;
    }
    if (c == '/' || cls == ascii_space) break;
    ++i;
  }
  return tag_text.substr(0, i);
}

// Appends normalize_tag of the text to `out`, which is empty or ends with "<".
void normalize_tag_into(std::string_view tag_text, std::string& out) {
  bool pending = false;
  auto blank_allowed = [&out] { return !out.empty() && out.back() != ' ' && out.back() != '<'; };
  const std::size_t n = tag_text.size();
  std::size_t i = 0;
  while (i < n) {
    char c = tag_text[i];
    switch (class_of(c)) {
      case ascii_space:
        pending = true;
        ++i;
        break;
      case ascii_quote: {
        if (pending && blank_allowed()) out.push_back(' ');
        pending = false;
        std::size_t close = tag_text.find(c, i + 1);
        std::size_t stop = close == std::string_view::npos ? n : close + 1;
        out.append(tag_text.substr(i, stop - i));
        i = stop;
        break;
      }
      case ascii_other: {
        if (pending && blank_allowed() && c != '/' && c != '>') out.push_back(' ');
        pending = false;
        // The plain ASCII bytes that follow go in with it.
        std::size_t j = i + 1;
        while (j < n && class_of(tag_text[j]) == ascii_other) ++j;
        out.append(tag_text.substr(i, j - i));
        i = j;
        break;
      }
      default: {
        detail::CharInfo info = char_at(tag_text, i);
        if (info.white_space) {
          pending = true;
        } else {
          if (pending && blank_allowed()) out.push_back(' ');
          pending = false;
          out.append(tag_text.substr(i, info.length));
        }
        i += info.length;
        break;
      }
    }
  }
}

void append_indent(std::string& out, std::size_t depth) {
  // Copied from a run of blanks: cheaper than std::string's fill for the usual few levels.
  static constexpr std::string_view blanks = "                                                                ";
  std::size_t size = 2 * depth;
  while (size > blanks.size()) {
    out.append(blanks);
    size -= blanks.size();
  }
  out.append(blanks.substr(0, size));
}

void append_close_tag(std::string& out, std::string_view name) {
  out += "</";
  out += name;
  out += '>';
}

// A text node's lines: the text trimmed, then each line trimmed, blank ones dropped.
void append_text_lines(std::string& out, std::string_view text, std::size_t depth) {
  std::string_view rest = unicode::trim(text);
  while (!rest.empty()) {
    std::size_t lf = rest.find('\n');
    std::string_view line = unicode::trim(rest.substr(0, lf));
    if (!line.empty()) {
      append_indent(out, depth);
      out += line;
      out += '\n';
    }
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
}

// Lays out the nodes it is given in document order. An element's opening tag is written
// at once without its LF; while the element has only text children they are held back, so
// that at its closing tag it can still come out on one line.
class XmlWriter {
 public:
  static constexpr std::size_t piece_size = std::size_t{1} << 20;

  // Writes into `out`, which it hands on to `sink` whenever a piece's worth is there (it only
  // ever appends to it). Views handed to text() and open() must stay valid until the enclosing
  // element is closed.
  XmlWriter(std::string& out, detail::FinishingSink& sink) : out_(out), sink_(sink) {}

  // Hands on what is written, once it is a piece's worth; false once the sink refused.
  bool hand_on(std::size_t at_least = piece_size) {
    if (out_.size() < at_least) return true;
    const bool taken = sink_.put(out_);
    out_.clear();
    return taken;
  }

  void text(std::string_view raw) {
    if (!open_.empty() && !open_.back().block) {
      held_.push_back(raw);
      return;
    }
    append_text_lines(out_, raw, depth());
  }

  void verbatim(std::string_view raw) {
    to_block();
    append_indent(out_, depth());
    out_ += unicode::trim(raw);
    out_ += '\n';
  }

  // A self-closing element (it has no children).
  void empty_element(std::string_view open_tag) {
    to_block();
    append_indent(out_, depth());
    out_ += open_tag;
    out_ += '\n';
  }

  void open(std::string_view open_tag, std::string_view name) {
    to_block();
    append_indent(out_, depth());
    out_ += open_tag;
    open_.push_back(Open{name, open_tag.size(), false});
  }

  // Closes the innermost open element.
  void close() {
    const Open element = open_.back();
    open_.pop_back();
    const std::size_t level = depth();
    if (element.block) {
      append_indent(out_, level);
    } else if (!held_.empty()) {
      // Text children only: their trimmed texts joined with one blank, on one line when
      // that line, its LF included, fits in 100 bytes.
      std::size_t joined = 0;
      std::size_t parts = 0;
      bool line_break = false;
      for (std::string_view raw : held_) {
        std::string_view part = unicode::trim(raw);
        if (part.empty()) continue;
        joined += part.size() + (parts++ == 0 ? 0 : 1);
        line_break = line_break || part.find('\n') != std::string_view::npos;
      }
      if (!line_break && 2 * level + element.open_tag_size + joined + element.name.size() + 4 <= 100) {
        parts = 0;
        for (std::string_view raw : held_) {
          std::string_view part = unicode::trim(raw);
          if (part.empty()) continue;
          if (parts++ != 0) out_ += ' ';
          out_ += part;
        }
      } else {
        out_ += '\n';
        for (std::string_view raw : held_) append_text_lines(out_, raw, level + 1);
        append_indent(out_, level);
      }
      held_.clear();
    }
    append_close_tag(out_, element.name);
    out_ += '\n';
  }

  std::size_t open_count() const { return open_.size(); }
  std::string_view innermost_name() const { return open_.back().name; }

 private:
  struct Open {
    std::string_view name;
    std::size_t open_tag_size;
    bool block;  // the opening tag's LF is written: children go on lines of their own
  };

  std::size_t depth() const { return open_.size(); }

  // A child that is not text: the innermost element cannot be one line any more, so its
  // opening tag ends and the held texts go out first.
  void to_block() {
    if (open_.empty() || open_.back().block) return;
    open_.back().block = true;
    out_ += '\n';
    for (std::string_view raw : held_) append_text_lines(out_, raw, depth());
    held_.clear();
  }

  std::string& out_;
  detail::FinishingSink& sink_;
  std::vector<Open> open_;
  std::vector<std::string_view> held_;  // text children of the innermost element, in order
};

std::string fault(std::string_view detail_text) {
  std::string out = "XML inválido: ";
  out += detail_text;
  return out;
}

base::Status parse_xml(std::string_view text, XmlWriter& writer) {
  std::string tag;  // the normalised opening tag, reused
  std::size_t pos = 0;
  while (true) {
    std::size_t lt = text.find('<', pos);
    if (lt == std::string_view::npos) {
      std::string_view rest = text.substr(pos);
      if (has_non_space(rest)) writer.text(rest);
      break;
    }
    std::string_view run = text.substr(pos, lt - pos);
    if (has_non_space(run)) writer.text(run);

    if (!writer.hand_on()) return base::fail(std::string());
    std::string_view rest = text.substr(lt);
    std::size_t length = 0;  // of the markup read at lt
    if (rest.size() > 1 && rest[1] != '!' && rest[1] != '?' && rest[1] != '/') {
      // The common case first: an opening tag.
    } else if (rest.starts_with("<!--")) {
      std::size_t end = rest.find("-->");
      if (end == std::string_view::npos) return base::fail(fault("comentário <!-- sem -->"));
      length = end + 3;
    } else if (rest.starts_with("<![CDATA[")) {
      std::size_t end = rest.find("]]>");
      if (end == std::string_view::npos) return base::fail(fault("CDATA sem ]]>"));
      length = end + 3;
    } else if (rest.starts_with("<?")) {
      std::size_t end = rest.find("?>");
      if (end == std::string_view::npos) return base::fail(fault("instrução <? sem ?>"));
      length = end + 2;
    } else if (rest.starts_with("<!")) {
      std::size_t end = find_declaration_end(rest, 2);
      if (end == std::string_view::npos) return base::fail(fault("declaração <! sem >"));
      length = end + 1;
    } else if (rest.starts_with("</")) {
      std::size_t end = rest.find('>');
      if (end == std::string_view::npos) return base::fail(fault("tag de fechamento sem >"));
      std::string_view name = unicode::trim(rest.substr(2, end - 2));
      if (writer.open_count() == 0) return base::fail(fault("</" + std::string(name) + "> sem tag de abertura"));
      if (writer.innermost_name() != name) {
        return base::fail(fault("<" + std::string(writer.innermost_name()) + "> fechado por </" + std::string(name) + ">"));
      }
      writer.close();
      pos = lt + end + 1;
      continue;
    }
    if (length != 0) {
      writer.verbatim(rest.substr(0, length));
      pos = lt + length;
      continue;
    }

    // An opening tag (a lone "<" at the end too).
    std::size_t end = find_tag_end(rest, 1);
    if (end == std::string_view::npos) return base::fail(fault("tag de abertura sem >"));
    std::string_view inside = rest.substr(1, end - 1);
    std::string_view without_end = unicode::trim_end(inside);
    bool self_closing = without_end.ends_with('/');
    if (self_closing) inside = without_end.substr(0, without_end.size() - 1);
    std::string_view tag_text = unicode::trim(inside);
    std::string_view name = tag_name(tag_text);
    if (name.empty()) return base::fail(fault("tag sem nome"));
    if (writer.open_count() >= max_xml_depth) {
      return base::fail(fault("mais de " + std::to_string(max_xml_depth) + " níveis de elementos aninhados"));
    }
    // After "<" the normaliser writes no blank, as at the start of its own text; but a name
    // written after a blank that starts as other markup does ("< ?x/>") keeps one, so that the
    // result reads back as the same opening tag and not as an instruction or a declaration.
    tag.assign(1, '<');
    if (name.front() == '?' || name.front() == '!') tag.push_back(' ');
    normalize_tag_into(tag_text, tag);
    tag += self_closing ? "/>" : ">";
    if (self_closing) {
      writer.empty_element(tag);
    } else {
      writer.open(tag, name);
    }
    pos = lt + end + 1;
  }
  if (writer.open_count() != 0) return base::fail(fault("<" + std::string(writer.innermost_name()) + "> sem fechamento"));
  return {};
}

}  // namespace

std::string normalize_tag(std::string_view tag_text) {
  std::string out;
  out.reserve(tag_text.size());
  normalize_tag_into(tag_text, out);
  return out;
}

base::Status format_xml(std::string_view text, const base::TextSink& out) {
  LineEnding ending = detect_line_ending(text);
  bool had_mark = has_byte_order_mark(text);
  std::string_view body = strip_byte_order_mark(text);
  if (!has_non_space(body)) {
    if (!text.empty() && !out(text)) return base::fail(std::string());
    return {};
  }
  std::string written;
  written.reserve(std::min<std::size_t>(body.size() + body.size() / 4 + 16, 2 * XmlWriter::piece_size));
  detail::FinishingSink sink(out, ending, had_mark);
  XmlWriter writer(written, sink);
  auto parsed = parse_xml(body, writer);
  if (!parsed) return base::fail(std::move(parsed).error());
  if (!writer.hand_on(0) || !sink.end()) return base::fail(std::string());
  return {};
}

base::Result<std::string> format_xml(std::string_view text) {
  return base::joined_text([&](const base::TextSink& out) { return format_xml(text, out); });
}

}  // namespace doc_view
