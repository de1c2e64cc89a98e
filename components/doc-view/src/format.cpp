// format_document dispatches on the kind. The Markdown and plain-text formatters turn every
// line break into LF first, work on whole lines and let finish_output restore the input's
// line-ending style; the JSON formatter reads the document into the platform's JSON value
// and writes it back with two blanks per level.
#include "doc-view/format.hpp"
#include "format_internal.hpp"

#include <algorithm>
#include <vector>

#include "csv_internal.hpp"
#include "doc-view/text.hpp"
#include "xml_internal.hpp"
#include "json/json.hpp"
#include "text_internal.hpp"
#include "unicode/unicode.hpp"

namespace doc_view {
namespace {

using unicode::trim_end;
using unicode::trim_start;

// The lines of an LF-only text; a final LF yields a last empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) break;
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

template <class Lines>
std::string join_lines(const Lines& lines) {
  std::size_t size = 0;
  for (const auto& line : lines) size += line.size() + 1;
  std::string out;
  out.reserve(size);
  bool first = true;
  for (const auto& line : lines) {
    if (!first) out.push_back('\n');
    first = false;
    out.append(line);
  }
  return out;
}

bool is_fence_line(std::string_view s) { return s.starts_with("```") || s.starts_with("~~~"); }

}  // namespace

base::Status format_document(DocKind kind, std::string_view text, const base::TextSink& out) {
  if (kind == DocKind::Xml) return format_xml(text, out);
  auto whole = [&]() -> base::Result<std::string> {
    switch (kind) {
      case DocKind::Advpl:
      case DocKind::Tlpp:
        return base::fail(std::string("fonte ADVPL/TLPP usa o formatador próprio (advpl-format)"));
      case DocKind::Delimited:
        return format_csv(text);
      case DocKind::Json:
        return format_json(text);
      case DocKind::Markdown:
        return format_markdown(text);
      case DocKind::Xml:
      case DocKind::PlainText:
        break;
    }
    return format_text(text);
  }();
  if (!whole) return base::fail(std::move(whole).error());
  if (!whole->empty() && !out(*whole)) return base::fail(std::string());
  return {};
}

base::Result<std::string> format_document(DocKind kind, std::string_view text) {
  return base::joined_text([&](const base::TextSink& out) { return format_document(kind, text, out); });
}

std::size_t json_output_bound(std::string_view text) {
  // Slack for a number written longer than read ("1e2" is written "100.0"): the longest
  // shortest form of a double takes 24 bytes.
  constexpr std::size_t number_slack = 24;
  // The reader refuses deeper nesting, so no line is indented further.
  constexpr std::size_t deepest = 128;
  std::size_t bound = 2 * text.size() + 128;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '"':
        // Strings are written no longer than read: escapes only ever shrink.
        for (++i; i < text.size() && text[i] != '"'; ++i) {
          if (text[i] == '\\') ++i;
        }
        break;
      case '[':
      case '{':
        ++depth;
        bound += 2 * std::min(depth, deepest) + 2 + number_slack;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        bound += 2 * std::min(depth, deepest) + 2;
        break;
      case ',':
        bound += 2 * std::min(depth, deepest) + 2 + number_slack;
        break;
      default:
        break;
    }
  }
  return bound;
}

base::Result<std::string> format_json(std::string_view text) {
  LineEnding ending = detect_line_ending(text);
  bool had_mark = has_byte_order_mark(text);
  // The output is held whole (an object that repeats a key is written again), and nesting makes
  // it many times the text's size: past the bound the document is refused before it is read.
  if (json_output_bound(text) > max_json_output) {
    // A text that is not JSON at all is refused as such.
    auto read = json::parse(strip_byte_order_mark(text));
    if (!read) return base::fail("JSON inválido: " + read.error().to_string());
    return base::fail("JSON: o resultado passaria de " + std::to_string(max_json_output >> 20) + " MiB");
  }
  // No blank-text shortcut: an empty document is refused like any other that is not JSON.
  auto out = json::reformat(strip_byte_order_mark(text), json::Indent::TwoSpaces);
  if (!out) return base::fail("JSON inválido: " + out.error().to_string());
  return detail::finish_with_mark(*out, ending, had_mark);
}

std::string format_text(std::string_view text) {
  LineEnding ending = detect_line_ending(text);
  bool had_mark = has_byte_order_mark(text);
  std::string body = detail::to_lf(strip_byte_order_mark(text));
  std::vector<std::string_view> lines = split_lines(body);
  for (std::string_view& line : lines) line = trim_end(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return detail::finish_with_mark(join_lines(lines), ending, had_mark);
}

std::string format_markdown(std::string_view text) {
  LineEnding ending = detect_line_ending(text);
  bool had_mark = has_byte_order_mark(text);
  std::string body = detail::to_lf(strip_byte_order_mark(text));

  std::vector<std::string> out;
  auto last_is_text = [&out] { return !out.empty() && !out.back().empty(); };
  bool in_fence = false;
  std::string_view marker;
  bool after_fence = false;
  for (std::string_view line : split_lines(body)) {
    std::string_view s = trim_start(line);
    bool fence = is_fence_line(s);
    if (in_fence) {
      if (fence && s.substr(0, 3) == marker) {
        out.emplace_back(trim_end(line));
        in_fence = false;
        after_fence = true;
      } else {
        out.emplace_back(line);
      }
      continue;
    }
    if (fence) {
      if (last_is_text()) out.emplace_back();
      marker = s.substr(0, 3);
      out.emplace_back(trim_end(line));
      in_fence = true;
      after_fence = false;
      continue;
    }
    if (after_fence && detail::has_non_space(line)) out.emplace_back();
    bool hard_break = line.size() >= 2 && line.ends_with("  ");
    std::string_view t = trim_end(line);
    if (t.empty()) {
      if (last_is_text()) out.emplace_back();
    } else {
      if (t.front() == '#' && last_is_text()) out.emplace_back();
      std::string kept(t);
      if (hard_break) kept += "  ";
      out.push_back(std::move(kept));
      if (s.starts_with('#')) out.emplace_back();
    }
    after_fence = false;
  }

  // An empty line right after a kept empty line goes, inside fenced blocks too.
  std::vector<std::string> compact;
  compact.reserve(out.size());
  for (std::string& line : out) {
    if (line.empty() && !compact.empty() && compact.back().empty()) continue;
    compact.push_back(std::move(line));
  }
  while (!compact.empty() && compact.back().empty()) compact.pop_back();
  return detail::finish_with_mark(join_lines(compact), ending, had_mark);
}

}  // namespace doc_view

