// The document kind of a path: the extension of its final component, lower-cased in ASCII,
// looked up in a fixed table.
#include "doc-view/doc_kind.hpp"

#include <array>
#include <string>
#include <utility>

namespace doc_view {

namespace {

struct KindEntry {
  std::string_view extension;
  DocKind kind;
};

constexpr std::array<KindEntry, 23> kind_table{{
    {"ch", DocKind::Advpl},      {"prw", DocKind::Advpl},   {"prx", DocKind::Advpl},
    {"prg", DocKind::Advpl},     {"aph", DocKind::Advpl},   {"apw", DocKind::Advpl},
    {"apl", DocKind::Advpl},     {"ahu", DocKind::Advpl},   {"ppx", DocKind::Advpl},
    {"ppp", DocKind::Advpl},     {"th", DocKind::Tlpp},     {"tlpp", DocKind::Tlpp},
    {"csv", DocKind::Delimited}, {"tsv", DocKind::Delimited}, {"xml", DocKind::Xml},
    {"xsd", DocKind::Xml},       {"xsl", DocKind::Xml},     {"svg", DocKind::Xml},
    {"xslt", DocKind::Xml},      {"wsdl", DocKind::Xml},    {"json", DocKind::Json},
    {"md", DocKind::Markdown},   {"markdown", DocKind::Markdown},
}};

}  // namespace

DocKind doc_kind(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return DocKind::PlainText;
  std::string_view extension = name.substr(dot + 1);
  // No known extension is longer than "markdown"; longer ones need no lower-casing.
  if (extension.empty() || extension.size() > 8) return DocKind::PlainText;
  std::string lower(extension);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const KindEntry& entry : kind_table) {
    if (entry.extension == lower) return entry.kind;
  }
  return DocKind::PlainText;
}

}  // namespace doc_view
