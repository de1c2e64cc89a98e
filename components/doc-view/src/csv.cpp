// The reader is a two-state machine (inside or outside double quotes) over the bytes of the
// text. The delimiter is matched as its UTF-8 byte sequence: in UTF-8 a whole encoded
// character can only match at a character boundary, so working on bytes never splits one.
// format_csv streams the records straight into the output instead of building a table.
#include "csv_internal.hpp"

#include <array>
#include <cstring>

#include "doc-view/text.hpp"
#include "text_internal.hpp"
#include "unicode/unicode.hpp"

namespace doc_view {
namespace {

std::string encode_delimiter(char32_t delimiter) {
  std::string out;
  unicode::append_utf8(out, delimiter);
  return out;
}

// Runs the reader over `text` (already without its mark): on_field(field) for each field,
// on_row() after the last field of each record.
template <class OnField, class OnRow>
void read_records(std::string_view text, std::string_view delim, OnField on_field, OnRow on_row) {
  std::string field;
  bool in_quotes = false;
  bool row_has_content = false;
  const std::size_t n = text.size();
  const char first_delim = delim.empty() ? '\0' : delim[0];
  std::size_t i = 0;
  while (i < n) {
    char c = text[i];
    if (in_quotes) {
      if (c == '"') {
        if (i + 1 < n && text[i + 1] == '"') {
          field.push_back('"');
          i += 2;
        } else {
          // The quoted part ends; what follows is read outside quotes, in the same field.
          in_quotes = false;
          ++i;
        }
        continue;
      }
      const void* q = std::memchr(text.data() + i, '"', n - i);
      std::size_t stop = q == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(q) - text.data());
      field.append(text.data() + i, stop - i);
      i = stop;
      continue;
    }
    if (c == '"' && field.empty()) {
      in_quotes = true;
      row_has_content = true;
      ++i;
      continue;
    }
    if (c == first_delim && text.compare(i, delim.size(), delim) == 0) {
      on_field(field);
      field.clear();
      row_has_content = true;
      i += delim.size();
      continue;
    }
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
      ++i;
      c = '\n';
    }
    if (c == '\n') {
      on_field(field);
      field.clear();
      on_row();
      row_has_content = false;
      ++i;
      continue;
    }
    // A run of ordinary bytes goes in at once.
    std::size_t stop = i + 1;
    while (stop < n) {
      char d = text[stop];
      if (d == '"' || d == '\n' || d == '\r' || d == first_delim) break;
      ++stop;
    }
    field.append(text.data() + i, stop - i);
    row_has_content = true;
    i = stop;
  }
  if (row_has_content || !field.empty()) {
    on_field(field);
    on_row();
  }
}

void append_quoted(std::string& out, std::string_view field, std::string_view delim) {
  if (field.empty()) return;
  bool quote = field.front() == ' ' || field.front() == '\t' || field.back() == ' ' || field.back() == '\t' ||
               field.find_first_of("\"\r\n") != std::string_view::npos ||
               (!delim.empty() && field.find(delim) != std::string_view::npos);
  if (!quote) {
    out.append(field);
    return;
  }
  out.push_back('"');
  std::size_t start = 0;
  while (true) {
    std::size_t q = field.find('"', start);
    if (q == std::string_view::npos) break;
    out.append(field.substr(start, q + 1 - start));
    out.push_back('"');
    start = q + 1;
  }
  out.append(field.substr(start));
  out.push_back('"');
}

}  // namespace

char32_t detect_delimiter(std::string_view text) {
  // Counts of ";", ",", TAB and "|" in that order, which is also the order of the tie-break.
  std::array<std::size_t, 4> counts{};
  bool in_quotes = false;
  for (char c : text) {
    if (c == '"') {
      in_quotes = !in_quotes;
      continue;
    }
    if (in_quotes) continue;
    if (c == '\n') break;
    switch (c) {
      case ';': ++counts[0]; break;
      case ',': ++counts[1]; break;
      case '\t': ++counts[2]; break;
      case '|': ++counts[3]; break;
      default: break;
    }
  }
  if (counts[3] > counts[0] && counts[3] > counts[1] && counts[3] > counts[2]) return U'|';
  if (counts[2] > counts[0] && counts[2] > counts[1]) return U'\t';
  if (counts[1] > counts[0]) return U',';
  return U';';
}

CsvTable parse_csv(std::string_view text, std::optional<char32_t> delimiter) {
  text = strip_byte_order_mark(text);
  CsvTable table;
  table.delimiter = delimiter ? *delimiter : detect_delimiter(text);
  std::vector<std::string> row;
  read_records(
      text, encode_delimiter(table.delimiter), [&](const std::string& field) { row.push_back(field); },
      [&] {
        table.rows.push_back(std::move(row));
        row.clear();
      });
  return table;
}

std::string quote_csv_field(std::string_view field, char32_t delimiter) {
  std::string out;
  append_quoted(out, field, encode_delimiter(delimiter));
  return out;
}

std::string format_csv(std::string_view text, std::optional<char32_t> delimiter) {
  LineEnding ending = detect_line_ending(text);
  bool had_mark = has_byte_order_mark(text);
  char32_t delim_char = delimiter ? *delimiter : detect_delimiter(text);
  if (!detail::has_non_space(text)) return {};

  std::string delim = encode_delimiter(delim_char);
  // Records end with the file's line end as they are written: a line break inside a quoted
  // field is data and stays exactly as it was, which finish_output would not leave alone.
  const std::string_view line_end = ending == LineEnding::CrLf ? "\r\n" : "\n";
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 16);
  bool row_open = false;  // a field of the current record has been written
  bool any_row = false;
  read_records(
      strip_byte_order_mark(text), delim,
      [&](const std::string& field) {
        if (row_open) {
          out.append(delim);
        } else {
          if (any_row) out.append(line_end);
          row_open = true;
        }
        append_quoted(out, field, delim);
      },
      [&] {
        row_open = false;
        any_row = true;
      });

  // finish_output's rule: one line end after the last record, none after an empty text. Only an
  // empty last record leaves a line end at the end, since a quoted field ends with its quote.
  if (out.ends_with(line_end)) out.resize(out.size() - line_end.size());
  if (!out.empty()) out.append(line_end);
  if (had_mark && !has_byte_order_mark(out)) out.insert(0, unicode::byte_order_mark);
  return out;
}

}  // namespace doc_view
