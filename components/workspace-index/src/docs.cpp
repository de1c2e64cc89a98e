// ProtheusDoc reading. Only real block comments of the lexer count, so a marker inside a
// string or after "//" is never read. A block is cleaned of its "/*/" fences, split into
// lines, and read as a "{Protheus.doc} Name" line, description lines, then tag lines; a
// description line after the first tag line is ignored.
#include "workspace-index/docs.hpp"

#include <utility>

#include "advpl-syntax/lexer.hpp"
#include "docs_internal.hpp"
#include "lines_internal.hpp"
#include "unicode/unicode.hpp"

namespace workspace_index {
namespace {

constexpr std::string_view marker = "{Protheus.doc}";

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The length of the first White_Space character at `pos`, 0 when there is none.
std::size_t white_space_at(std::string_view text, std::size_t pos) {
  auto d = unicode::decode_utf8(text, pos);
  return unicode::is_white_space(d.value) ? d.length : 0;
}

}  // namespace

std::string doc_key(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

std::optional<std::pair<std::string, DocComment>> parse_doc_block(std::string_view comment) {
  if (!starts_with(comment, "/*/{Protheus.doc}") && !starts_with(comment, "/*/ {Protheus.doc}")) {
    return std::nullopt;
  }
  std::string cleaned(comment);
  if (auto at = cleaned.find("/*/ "); at != std::string::npos) cleaned.erase(at + 3, 1);
  std::string_view t = cleaned;
  while (starts_with(t, "/*/")) t.remove_prefix(3);
  while (ends_with(t, "/*/")) t.remove_suffix(3);
  while (ends_with(t, "*/")) t.remove_suffix(2);

  auto lines = split_lines(t);
  if (lines.empty()) return std::nullopt;
  std::string_view first = unicode::trim(lines[0]);
  if (!starts_with(first, marker)) return std::nullopt;
  std::string name(unicode::trim(first.substr(marker.size())));

  DocComment doc;
  bool in_tags = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = unicode::trim(lines[i]);
    if (line.empty()) continue;
    if (line.front() == '@') {
      in_tags = true;
      std::size_t end = 1;
      std::size_t gap = 0;
      while (end < line.size() && (gap = white_space_at(line, end)) == 0) {
        end += unicode::decode_utf8(line, end).length;
      }
      std::string tag = ascii_lower(line.substr(1, end - 1));
      std::string value(end < line.size() ? unicode::trim(line.substr(end + gap)) : std::string_view());
      if (tag == "param") {
        doc.params.push_back(std::move(value));
      } else if (tag == "return" || tag == "returns") {
        doc.returns = std::move(value);
      }
      continue;
    }
    if (in_tags) continue;
    if (!doc.description.empty()) doc.description += ' ';
    doc.description += line;
  }
  return std::make_pair(std::move(name), std::move(doc));
}

DocTable parse_doc_comments(std::string_view src, bool tlpp) {
  // Most sources hold no block at all; they need no lexing here.
  if (src.find(marker) == std::string_view::npos) return {};
  return doc_comments_of(src, advpl_syntax::tokenize(src, tlpp));
}

DocTable doc_comments_of(std::string_view src, const std::vector<advpl_syntax::Token>& tokens) {
  DocTable table;
  if (src.find(marker) == std::string_view::npos) return table;
  for (const auto& token : tokens) {
    if (token.kind != advpl_syntax::TokenKind::BlockComment) continue;
    auto block = parse_doc_block(advpl_syntax::token_text(token, src));
    if (!block) continue;
    // The first block of a name wins.
    table.try_emplace(doc_key(block->first), std::move(block->second));
  }
  return table;
}

}  // namespace workspace_index
