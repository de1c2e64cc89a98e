// libFuzzer target for the document formatters. The input is the content of a document file,
// decoded as the format command does, and goes through the dispatch as every kind. The CSV/TSV
// output parses back into the table of the input, apart from what the formatter itself changes:
// trailing empty rows go, one U+FEFF at the head of the first field may go (written where the
// byte-order mark stands, it is read back as the mark), and a text of white space only becomes
// the empty text. A reformatted XML document reformats again; plain text comes out of a second
// pass unchanged. Every kind keeps to a bound of output and time per input byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "advpl-syntax/encoding.hpp"
#include "budget.hpp"
#include "check.hpp"
#include "csv_internal.hpp"
#include "doc-view/format.hpp"
#include "format_internal.hpp"
#include "format_internal.hpp"
#include "doc-view/text.hpp"
#include "xml_internal.hpp"
#include "unicode/unicode.hpp"

namespace {

using Rows = std::vector<std::vector<std::string>>;

void drop_trailing_empty_rows(Rows& rows) {
  while (!rows.empty() && rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
}

bool is_blank(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    unicode::Decoded d = unicode::decode_utf8(text, pos);
    if (!unicode::is_white_space(d.value)) return false;
    pos += d.length;
  }
  return true;
}

void check_csv(std::string_view text, std::optional<char32_t> delimiter) {
  doc_view::CsvTable table = doc_view::parse_csv(text, delimiter);
  std::string formatted = doc_view::format_csv(text, delimiter);
  doc_view::CsvTable back = doc_view::parse_csv(formatted, table.delimiter);

  Rows want = table.rows;
  if (is_blank(text)) {
    FUZZ_CHECK(formatted.empty());
    return;
  }
  Rows got = back.rows;
  constexpr std::string_view mark = unicode::byte_order_mark;
  if (!want.empty() && want[0][0].starts_with(mark) && (got.empty() || got[0][0] != want[0][0]))
    want[0][0].erase(0, mark.size());
  drop_trailing_empty_rows(want);
  drop_trailing_empty_rows(got);
  FUZZ_CHECK(got == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text = advpl_syntax::decode_source(bytes).text;

  // What each kind may make of a text, per input byte. Line ends may become CR LF, and a mark
  // may be put back; Markdown adds at most an empty line before and after each line; CSV at most
  // two quotes per field and one per quote; XML indents each line by at most max_xml_depth
  // levels; JSON keeps to the bound its formatter checks before it starts.
  const std::size_t n = text.size() + 8;
  const std::pair<doc_view::DocKind, std::size_t> kinds[] = {
      {doc_view::DocKind::Delimited, 8 * n},
      {doc_view::DocKind::Xml, 2 * n * (2 * doc_view::max_xml_depth + 2)},
      {doc_view::DocKind::Json, doc_view::json_output_bound(text) * 2},
      {doc_view::DocKind::Markdown, 6 * n},
      {doc_view::DocKind::PlainText, 2 * n},
  };
  for (const auto& kind_bound : kinds) {
    const doc_view::DocKind kind = kind_bound.first;
    auto formatted = fuzz_budget::timed(size, [&] { return doc_view::format_document(kind, text); });
    if (formatted) FUZZ_CHECK(formatted->size() <= kind_bound.second);
  }

  check_csv(text, std::nullopt);
  check_csv(text, U'\t');

  if (auto xml = doc_view::format_xml(text)) FUZZ_CHECK(doc_view::format_xml(*xml).has_value());

  std::string plain = doc_view::format_text(text);
  FUZZ_CHECK(doc_view::format_text(plain) == plain);
  (void)doc_view::format_markdown(text);
  return 0;
}
