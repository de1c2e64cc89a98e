#include "doc-view/format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "doc-view/text.hpp"

namespace {

using doc_view::DocKind;
using doc_view::LineEnding;

TEST(TextConventions, DetectLineEnding) {
  struct Case {
    std::string_view name, input;
    LineEnding want;
  };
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

TEST(TextConventions, NormalizeCrlfKeepsLoneCr) {
  EXPECT_EQ(doc_view::normalize_crlf("a\r\nb\rc\r\r\n"), "a\nb\rc\r\n");
  EXPECT_EQ(doc_view::normalize_crlf(""), "");
}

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
  auto md = doc_view::format_document(DocKind::Markdown, "a\n# T");
  ASSERT_TRUE(md.has_value());
  EXPECT_EQ(*md, "a\n\n# T\n");
  auto text = doc_view::format_document(DocKind::PlainText, "# T  \n");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "# T\n");
}

TEST(FormatText, Cases) {
  struct Case {
    std::string_view name, input, want;
  };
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

}  // namespace
