#include "jsonc_internal.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "tds/error.hpp"

namespace {

struct Case {
  std::string_view name, input, want;
};

TEST(StripJsonc, Table) {
  const Case cases[] = {
      {"empty", "", ""},
      {"plain json untouched", "{\"a\": [1, 2]}", "{\"a\": [1, 2]}"},
      {"line comment keeps its LF", "{\n  \"a\": 1 // one\n}\n", "{\n  \"a\": 1 \n}\n"},
      {"CR before LF goes with the comment", "1 // x\r\n", "1 \n"},
      {"line comment on the last line", "[1] // end", "[1] "},
      {"block comment drops its line ends", "[1, /* a\nb\n */ 2]", "[1,  2]"},
      {"/*/ does not close itself", "a/*/ b */c", "ac"},
      {"empty block comment", "a/**/b", "ab"},
      {"unclosed block comment", "a /* never closed\n\"x\"", "a "},
      {"markers inside strings stay", "\"// not /* a */ comment\"", "\"// not /* a */ comment\""},
      {"escaped quote keeps the string open", "\"a\\\" // b\" // c", "\"a\\\" // b\" "},
      {"escaped backslash closes normally", "\"a\\\\\" // c", "\"a\\\\\" "},
      {"lone slash before a letter", "a/b", "a/b"},
      {"slash as the last byte", "1/", "1/"},
      {"trailing comma in an array keeps the blanks", "[1, 2,\n\t ]", "[1, 2\n\t ]"},
      {"trailing comma in an object", "{\"a\": 1,}", "{\"a\": 1}"},
      {"comma before a comment then a brace", "{\"a\": 1, // x\n}", "{\"a\": 1 \n}"},
      {"comma and bracket inside a string stay", "[\"a,]\", \"b,}\"]", "[\"a,]\", \"b,}\"]"},
      {"comma at the very end is copied", "[1,", "[1,"},
      {"comma followed only by blanks is copied", "[1,  \n", "[1,  \n"},
      {"comma before another value stays", "[1,2]", "[1,2]"},
      {"unclosed string takes the rest", "\"abc // x", "\"abc // x"},
      {"backslash as the last byte of a string", "\"a\\", "\"a\\"},
      {"non-ASCII text copied whole", "{\"nome\": \"ação\" /* café */}", "{\"nome\": \"ação\" }"},
  };
  for (const Case& c : cases) {
    // Names the failing row, as the EXPECT_EQ line is the same for each.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tds::strip_jsonc(c.input), c.want);
  }
}

TEST(TdsError, DisplayTexts) {
  EXPECT_EQ(tds::TdsError::io("No such file or directory").to_string(), "io: No such file or directory");
  EXPECT_EQ(tds::TdsError::io(std::make_error_code(std::errc::permission_denied)).to_string(),
            "io: Permission denied");
  EXPECT_EQ(tds::TdsError::json("invalid type: null, expected a string").to_string(),
            "json: invalid type: null, expected a string");
  EXPECT_EQ(tds::TdsError::parse("/h/servers.json", "expected value at line 1 column 1").to_string(),
            "/h/servers.json: expected value at line 1 column 1");
  EXPECT_EQ(tds::TdsError::invalid("porta inválida").to_string(), "dados inválidos: porta inválida");
  // The braces must come out unchanged: the text is not treated as a format string.
  EXPECT_EQ(tds::TdsError::message("texto {} livre").to_string(), "texto {} livre");
}

}  // namespace
