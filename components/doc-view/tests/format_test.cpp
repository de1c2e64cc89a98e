#include "doc-view/format.hpp"
#include "format_internal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "doc-view/text.hpp"
#include "text_internal.hpp"

namespace {

using doc_view::DocKind;
using doc_view::LineEnding;

TEST(TextConventions, DetectLineEnding) {
  struct Case {
    std::string_view name, input;
    LineEnding want;
  };
  // Fewer than half the feeds need a CR: one pair in three feeds gives CrLf, one in four gives Lf.
  // A lone CR does not count, and text without feeds falls back to Lf.
  const Case cases[] = {
      {"empty", "", LineEnding::Lf},
      {"lf", "a\nb", LineEnding::Lf},
      {"crlf", "a\r\nb", LineEnding::CrLf},
      {"one pair in three feeds", "a\r\nb\nc\nd", LineEnding::CrLf},
      {"one pair in four feeds", "a\r\nb\nc\nd\ne", LineEnding::Lf},
      {"lone cr only", "a\rb\rc", LineEnding::Lf},
      {"pair behind a bom", "\xEF\xBB\xBF\r\n", LineEnding::CrLf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(doc_view::detect_line_ending(c.input), c.want);
  }
}

// A missing final feed is added, but "\n" alone becomes empty. For CrLf, feeds are widened and
// existing pairs are not doubled: in "x\r" the added feed joins the CR into one pair. For Lf,
// pairs stay as they are.
TEST(TextConventions, FinishOutput) {
  struct Case {
    std::string_view input;
    LineEnding ending;
    std::string_view want;
  };
  const Case cases[] = {
      {"", LineEnding::Lf, ""},          {"\n", LineEnding::Lf, ""},
      {"\n", LineEnding::CrLf, ""},      {"a", LineEnding::Lf, "a\n"},
      {"a\n", LineEnding::Lf, "a\n"},    {"a\n\n", LineEnding::Lf, "a\n\n"},
      {"a\nb", LineEnding::CrLf, "a\r\nb\r\n"},
      {"x\r\ny", LineEnding::CrLf, "x\r\ny\r\n"},
      {"x\r", LineEnding::CrLf, "x\r\n"},
      {"x\r\n", LineEnding::Lf, "x\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.input << "\" crlf=" << (c.ending == LineEnding::CrLf));
    EXPECT_EQ(doc_view::finish_output(c.input, c.ending), c.want);
  }
}

// Only the CR directly before a feed goes. In "\r\r\n" the first CR stays and then touches the
// feed, so a second pass would change the text again.
TEST(TextConventions, NormalizeCrlfKeepsLoneCr) {
  EXPECT_EQ(doc_view::normalize_crlf("a\r\nb\rc\r\r\n"), "a\nb\rc\r\n");
  EXPECT_EQ(doc_view::normalize_crlf(""), "");
}

// The inputs make the chosen formatter visible: CSV loses quotes it does not need, Markdown gains
// an empty line before its heading, and XML and JSON faults come through with their own prefixes.
TEST(FormatDocument, Dispatch) {
  for (DocKind kind : {DocKind::Advpl, DocKind::Tlpp}) {
    auto got = doc_view::format_document(kind, "User Function X()\n");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), "fonte ADVPL/TLPP usa o formatador próprio (advpl-format)");
  }
  auto csv = doc_view::format_document(DocKind::Delimited, "a,\"b\"\n");
  ASSERT_TRUE(csv.has_value());
  EXPECT_EQ(*csv, "a,b\n");
  auto xml = doc_view::format_document(DocKind::Xml, "<a>");
  ASSERT_FALSE(xml.has_value());
  EXPECT_EQ(xml.error(), "XML inválido: <a> sem fechamento");
  auto json = doc_view::format_document(DocKind::Json, "[1,]");
  ASSERT_FALSE(json.has_value());
  EXPECT_EQ(json.error(), "JSON inválido: trailing comma at line 1 column 4");
  auto md = doc_view::format_document(DocKind::Markdown, "a\n# T");
  ASSERT_TRUE(md.has_value());
  EXPECT_EQ(*md, "a\n\n# T\n");
  auto text = doc_view::format_document(DocKind::PlainText, "# T  \n");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "# T\n");
}

TEST(FormatJson, Writes) {
  struct Case {
    std::string_view name, input, want;
  };
  // A repeated key overwrites the value at its first place, so "a" stays before "b" but holds 2.
  // 18446744073709551615 is the largest unsigned 64-bit value and must not turn into a float,
  // while 1e2 is read as one and gets its ".0".
  const Case cases[] = {
      {"members in reading order, empty containers inline", "{\"b\":1,\"a\":[1,2,{}],\"c\":[]}",
       "{\n  \"b\": 1,\n  \"a\": [\n    1,\n    2,\n    {}\n  ],\n  \"c\": []\n}\n"},
      {"top-level scalar", "42", "42\n"},
      {"repeated key keeps first place and last value", "{\"a\":1,\"b\":0,\"a\":2}",
       "{\n  \"a\": 2,\n  \"b\": 0\n}\n"},
      {"crlf restored", "{\r\n\"a\": true\r\n}\r\n", "{\r\n  \"a\": true\r\n}\r\n"},
      {"bom kept", "\xEF\xBB\xBF[null]", "\xEF\xBB\xBF[\n  null\n]\n"},
      {"escapes", "[\"\\u0001\\t\\/\\u00e9\\u4e2d\"]", "[\n  \"\\u0001\\t/\xC3\xA9\xE4\xB8\xAD\"\n]\n"},
      {"numbers", "[-1, 18446744073709551615, 1.5, 1e2]", "[\n  -1,\n  18446744073709551615,\n  1.5,\n  100.0\n]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = doc_view::format_json(c.input);
    // The fault is streamed only when the assertion fails, so error() is not called on a result
    // that holds a value.
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(FormatJson, Faults) {
  struct Case {
    std::string_view name, input, want;
  };
  // The column counts bytes up to and including the reported one: in "[1,]" that is the bracket,
  // byte 4, not the comma. Nothing read on the line gives column 0, and a byte order mark is not
  // counted.
  const Case cases[] = {
      {"empty", "", "JSON inválido: EOF while parsing a value at line 1 column 0"},
      {"blank", "  \n ", "JSON inválido: EOF while parsing a value at line 2 column 1"},
      {"bom alone", "\xEF\xBB\xBF", "JSON inválido: EOF while parsing a value at line 1 column 0"},
      {"trailing comma", "[1,]", "JSON inválido: trailing comma at line 1 column 4"},
      {"trailing characters", "{} x", "JSON inválido: trailing characters at line 1 column 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = doc_view::format_json(c.input);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), c.want);
  }
}

TEST(FormatJson, NestingLimit) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(doc_view::format_json(nested(127)).has_value());
  auto deep = doc_view::format_json(nested(128));
  ASSERT_FALSE(deep.has_value());
  // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
  // exact column open.
  EXPECT_EQ(deep.error().rfind("JSON inválido: recursion limit exceeded at line 1 column ", 0), 0u) << deep.error();
  // Far deeper input is refused the same way, without exhausting the stack.
  auto huge = doc_view::format_json(nested(1000000));
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error().rfind("JSON inválido: recursion limit exceeded", 0), 0u);
}

TEST(FormatText, Cases) {
  struct Case {
    std::string_view name, input, want;
  };
  // Empty lines at the end go, those at the start and inside stay. The NUL row states its length
  // of 4 because a view built from the bare literal would stop at the NUL.
  const Case cases[] = {
      {"empty", "", ""},
      {"bom alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
      {"crlf and trailing blanks", "a  \r\nb\t\r\n\r\n", "a\r\nb\r\n"},
      {"leading empty lines kept", "\n\na", "\n\na\n"},
      {"inner empty lines kept", "a\n\n\n b \n", "a\n\n\n b\n"},
      {"lone cr breaks the line", "a\rb", "a\nb\n"},
      {"only blanks", " \n\t\n", ""},
      {"unicode trailing space", "a\xE2\x80\x83\n", "a\n"},
      {"nul bytes kept", std::string_view("a\0b\n", 4), std::string_view("a\0b\n", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(doc_view::format_text(c.input), c.want);
  }
}

TEST(FormatMarkdown, Cases) {
  struct Case {
    std::string_view name, input, want;
  };
  // One trailing blank is dropped; two or more become exactly two. Inside a fence blanks stay, yet
  // runs of empty lines collapse there too. That "  ~~~  " loses its trailing blanks shows it was
  // taken as the closing fence, since a line inside would keep them.
  const Case cases[] = {
      {"empty", "", ""},
      {"blank lines only", "\n  \n\n", ""},
      {"bom alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
      {"heading surrounded", "text\n# Title\nmore", "text\n\n# Title\n\nmore\n"},
      {"indented heading gets a line after only", "a\n  # x\nb", "a\n  # x\n\nb\n"},
      {"hard break kept", "line  \nnext", "line  \nnext\n"},
      {"three blanks become a hard break", "line   \nnext", "line  \nnext\n"},
      {"one blank dropped", "line \nnext", "line\nnext\n"},
      {"runs of empty lines collapse", "a\n\n\n\nb", "a\n\nb\n"},
      {"fence after text and text after fence", "```\ncode\n```\nafter", "```\ncode\n```\n\nafter\n"},
      {"fence gets a line before", "intro\n```\nx\n```", "intro\n\n```\nx\n```\n"},
      {"tilde does not close backquotes", "```\n  keep  \n~~~\n\n\nx\n```", "```\n  keep  \n~~~\n\nx\n```\n"},
      {"unclosed fence runs to the end", "```\n  a  \n# no heading", "```\n  a  \n# no heading\n"},
      {"closing fence trimmed", "~~~\nx\n  ~~~  ", "~~~\nx\n  ~~~\n"},
      {"crlf restored", "# T\r\ntext\r\n", "# T\r\n\r\ntext\r\n"},
      {"lists pass through", "- a\n- b\n", "- a\n- b\n"},
      {"consecutive headings", "# A\n## B", "# A\n\n## B\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(doc_view::format_markdown(c.input), c.want);
  }
}

TEST(FinishingSink, PiecesCutAnywhereFinishAsTheWholeText) {
  const std::string_view texts[] = {"", "\n", "\n\n", "a", "a\n", "a\n\n", "a\r\nb\n", "a\nb\r", "\r\n\r\n", "x\r"};
  for (std::string_view text : texts) {
    for (doc_view::LineEnding ending : {doc_view::LineEnding::Lf, doc_view::LineEnding::CrLf}) {
      for (bool mark : {false, true}) {
        const std::string want = doc_view::detail::finish_with_mark(text, ending, mark);
        // Every cut into two pieces, and one piece per byte.
        for (std::size_t cut = 0; cut <= text.size() + 1; ++cut) {
          SCOPED_TRACE(::testing::Message() << '"' << text << "\" cut " << cut << (mark ? " mark" : "")
                                            << (ending == doc_view::LineEnding::CrLf ? " crlf" : " lf"));
          std::string got;
          base::TextSink sink = [&got](std::string_view piece) {
            got += piece;
            return true;
          };
          doc_view::detail::FinishingSink finishing(sink, ending, mark);
          if (cut <= text.size()) {
            EXPECT_TRUE(finishing.put(text.substr(0, cut)));
            EXPECT_TRUE(finishing.put(text.substr(cut)));
          } else {
            for (char c : text) EXPECT_TRUE(finishing.put(std::string_view(&c, 1)));
          }
          EXPECT_TRUE(finishing.end());
          EXPECT_EQ(got, want);
        }
      }
    }
  }
}

}  // namespace
