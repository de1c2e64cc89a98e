#include "csv_internal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using doc_view::detect_delimiter;
using doc_view::format_csv;
using doc_view::parse_csv;
using doc_view::quote_csv_field;

constexpr std::string_view bom = "\xEF\xBB\xBF";

// A field is quoted only when its content needs it, so quotes in the input may go or appear. The
// final line break ends a row rather than starting one: "a\n\n" holds the rows "a" and "", and
// comes out as "a\n".
TEST(Csv, FormatCases) {
  struct Case {
    std::string_view name, input, want;
  };
  // Literals with a mark are split after \xBF, since a hex escape would otherwise swallow a
  // following "a" as one more digit.
  const Case cases[] = {
      {"empty", "", ""},
      {"blank text drops everything", "  \n\t\r\n ", ""},
      {"bom alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
      {"bom and crlf kept", "\xEF\xBB\xBF" "a;b\r\n", "\xEF\xBB\xBF" "a;b\r\n"},
      {"tie goes to semicolon", "a,b;c\nx", "a,b;c\nx\n"},
      {"edge blanks quoted", " a ;b\n", "\" a \";b\n"},
      {"needless quotes dropped, inner quotes doubled", "\"plain\";\"x\"\"y\"", "plain;\"x\"\"y\"\n"},
      {"unbalanced quote closed at the end", "a;\"b\nc", "a;\"b\nc\"\n"},
      {"quote inside field is data", "ab\"cd", "\"ab\"\"cd\"\n"},
      {"quoted part glued to more text", "\"ab\"cd;e", "abcd;e\n"},
      {"trailing empty field", "a;b;", "a;b;\n"},
      {"rows not padded", "a;b;c\nd\n", "a;b;c\nd\n"},
      {"inner empty line kept", "a\n\nb", "a\n\nb\n"},
      {"empty last row merges with final break", "a\n\n", "a\n"},
      {"two empty last rows", "a\n\n\n", "a\n\n"},
      {"lone cr is data", "a\rb", "\"a\rb\"\n"},
      {"crlf kept", "a;b\r\nc;d\r\n", "a;b\r\nc;d\r\n"},
      {"quoted crlf kept as one pair", "\"x\r\ny\";z\r\n", "\"x\r\ny\";z\r\n"},
      // A spreadsheet's line break inside a cell is data, whatever the file's line ends are.
      {"quoted lf kept in a crlf file", "id;obs\r\n1;\"linha1\nlinha2\"\r\n", "id;obs\r\n1;\"linha1\nlinha2\"\r\n"},
      {"quoted crlf kept in an lf file", "a\nb\nc\n\"x\r\ny\"\n", "a\nb\nc\n\"x\r\ny\"\n"},
      {"crlf file: empty rows and the last break", "a\r\n\r\nb\r\n\r\n", "a\r\n\r\nb\r\n"},
      {"crlf file without a last break", "a;\"b\nc\"\r\nd", "a;\"b\nc\"\r\nd\r\n"},
      {"tab delimiter", "a\t b\tc\n", "a\t\" b\"\tc\n"},
      {"pipe delimiter quotes its own delimiter only", "\"a|b\"|c;d|e\n", "\"a|b\"|c;d|e\n"},
      {"empty quoted field written as nothing", "\"\";x\n", ";x\n"},
      {"multibyte text untouched", "ação;é\n", "ação;é\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format_csv(c.input), c.want);
  }
}

// Counts are taken outside quotes and up to the first unquoted line break: "a|b|c;d" has two pipes
// against one semicolon, so the pipe wins. On a tie the semicolon beats the comma and the tab
// beats the pipe.
TEST(Csv, DetectDelimiter) {
  struct Case {
    std::string_view name, input;
    char32_t want;
  };
  const Case cases[] = {
      {"empty", "", U';'},
      {"starts with LF", "\na,b,c", U';'},
      {"quoted semicolon not counted", "\"x;y\";z", U';'},
      {"quoted delimiters not counted", "\"a;b;c\",d", U','},
      {"tab", "a\tb", U'\t'},
      {"pipe wins with most", "a|b|c;d", U'|'},
      {"pipe tie goes to tab", "a|b\tc", U'\t'},
      {"comma beats nothing", "a,b", U','},
      {"only the first line counts", "a;b\nc,d,e,f", U';'},
      {"line break inside quotes is not the end", "\"x\ny\",a,b;c", U','},
      {"none gives semicolon", "abc", U';'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect_delimiter(c.input), c.want);
  }
}

TEST(Csv, ParseFields) {
  doc_view::CsvTable t = parse_csv("\xEF\xBB\xBF" "a;\"b\"\"c\";\n\n\"x\ny\"");
  EXPECT_EQ(t.delimiter, U';');
  // ASSERT stops the test here on a wrong row count, before the indexing below could read past the
  // end.
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0], (std::vector<std::string>{"a", "b\"c", ""}));
  // An empty line is a row with one empty field, not a row without fields.
  EXPECT_EQ(t.rows[1], (std::vector<std::string>{""}));
  EXPECT_EQ(t.rows[2], (std::vector<std::string>{"x\ny"}));

  // An unbalanced quote keeps everything after it, line breaks included.
  t = parse_csv("a;\"b\nc");
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.rows[0], (std::vector<std::string>{"a", "b\nc"}));

  // The mark is set aside before the delimiter is detected.
  t = parse_csv(std::string(bom) + "a,b");
  EXPECT_EQ(t.delimiter, U',');
  EXPECT_EQ(t.rows[0], (std::vector<std::string>{"a", "b"}));
}

// A delimiter passed in replaces detection and may take several bytes in UTF-8, as § does. The
// semicolon is then ordinary data, so "b;c" stays one field.
TEST(Csv, GivenDelimiterMayBeAnyCharacter) {
  doc_view::CsvTable t = parse_csv("a§b;c\n", U'§');
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.rows[0], (std::vector<std::string>{"a", "b;c"}));
  // "y§z" keeps its quotes because it holds the delimiter, and " w" gains them for its leading
  // blank.
  EXPECT_EQ(format_csv("x§\"y§z\"§ w\n", U'§'), "x§\"y§z\"§\" w\"\n");
  EXPECT_EQ(format_csv("\"a;b\",c\n", U','), "a;b,c\n");
}

TEST(Csv, QuoteField) {
  struct Case {
    std::string_view field, want;
  };
  const Case cases[] = {
      {"", ""},       {"abc", "abc"},          {"a;b", "\"a;b\""},     {"a\"b", "\"a\"\"b\""},
      {"a\nb", "\"a\nb\""}, {"a\rb", "\"a\rb\""}, {" a", "\" a\""},  {"a\t", "\"a\t\""},
      {"a b", "a b"}, {"a,b", "a,b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(quote_csv_field(c.field, U';'), c.want);
  }
}

// The sample mixes a quoted delimiter, doubled quotes, an empty field and edge blanks, so dropping
// or doubling any quote on a second pass would show.
TEST(Csv, CanonicalTextIsAFixedPoint) {
  const std::string canonical = "id;nome;obs\n1;\"Silva; João\";\"diz \"\"oi\"\"\"\n2;;\" x \"\n";
  EXPECT_EQ(format_csv(canonical), canonical);
  EXPECT_EQ(format_csv(format_csv(canonical)), canonical);
}

TEST(Csv, NulBytesAndMalformedUtf8PassThrough) {
  // The explicit length of 7 keeps the bytes after the NUL, where a plain C string would end.
  const std::string input("a\0b;\xFF\xFE\n", 7);
  EXPECT_EQ(format_csv(input), input);
}

}  // namespace
