// Delimited text (CSV/TSV): a quote-aware reader and a writer that puts every field back in
// canonical quoting, keeping the delimiter, the line-ending style and a byte-order mark.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace doc_view {

// The records of a delimited text; rows may have different numbers of fields.
struct CsvTable {
  std::vector<std::vector<std::string>> rows;  // fields without their quotes, "" undone
  char32_t delimiter = U';';                   // the delimiter the text was read with
};

// The text with every field re-quoted canonically, one record per line; the delimiter is
// detected when absent. A blank text gives the empty text. Infallible.
std::string format_csv(std::string_view text, std::optional<char32_t> delimiter = std::nullopt);

// The records of the text (a leading byte-order mark set aside); an unbalanced double quote
// runs to the end of the text. Infallible.
CsvTable parse_csv(std::string_view text, std::optional<char32_t> delimiter = std::nullopt);

// The delimiter of the first line: ";", ",", TAB or "|" by count outside double quotes, ties
// to the earlier of them, ";" when none occurs.
char32_t detect_delimiter(std::string_view text);

// The text written for one field: empty stays empty; quoted with inner quotes doubled when it
// holds the delimiter, a double quote, CR or LF, or starts or ends with a blank or TAB.
std::string quote_csv_field(std::string_view field, char32_t delimiter);

}  // namespace doc_view
