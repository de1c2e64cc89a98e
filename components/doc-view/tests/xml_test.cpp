#include "xml_internal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "testing/pieces.hpp"

namespace {

using doc_view::format_xml;
using doc_view::normalize_tag;

TEST(Xml, FormatCases) {
  struct Case {
    std::string_view name, input, want;
  };
  const Case cases[] = {
      {"empty unchanged", "", ""},
      {"blank unchanged", "  \n\t\n", "  \n\t\n"},
      {"bom alone unchanged", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
      {"bom and blanks unchanged", "\xEF\xBB\xBF  \r\n", "\xEF\xBB\xBF  \r\n"},
      {"nested", "<a><b>x</b></a>", "<a>\n  <b>x</b>\n</a>\n"},
      {"inner blanks kept", "<t>   hello   world  </t>", "<t>hello   world</t>\n"},
      {"empty element", "<a></a>", "<a></a>\n"},
      {"blank element", "<a>  </a>", "<a></a>\n"},
      {"self-closing", "<br />", "<br/>\n"},
      {"attribute blanks", "<a   x='1'    y='2  3'  ></a>", "<a x='1' y='2  3'></a>\n"},
      {"blanks around equals", "<a x = '1'></a>", "<a x = '1'></a>\n"},
      {"line break in tag", "<a\n  x=\"1\"\n/>", "<a x=\"1\"/>\n"},
      {"mixed content", "<p>Hello <b>world</b> again</p>", "<p>\n  Hello\n  <b>world</b>\n  again\n</p>\n"},
      {"multi-line text one line each", "<a>\n  um\n\n   dois  \n</a>", "<a>\n  um\n  dois\n</a>\n"},
      {"empty comment", "<!-->", "<!-->\n"},
      {"empty instruction", "<?>", "<?>\n"},
      {"doctype with internal subset", "<!DOCTYPE x [ <!ENTITY e 'v'> ]><x/>",
       "<!DOCTYPE x [ <!ENTITY e 'v'> ]>\n<x/>\n"},
      {"quoted > inside tag", "<a title='x>y'>z</a>", "<a title='x>y'>z</a>\n"},
      {"closing names trimmed", "<a></a ><b></ b>", "<a></a>\n<b></b>\n"},
      {"several top-level nodes and text", "<?xml version=\"1.0\"?>\ntexto<a/>\n<!-- c --> fim",
       "<?xml version=\"1.0\"?>\ntexto\n<a/>\n<!-- c -->\nfim\n"},
      {"cdata verbatim", "<a><![CDATA[ <x> ]]></a>", "<a>\n  <![CDATA[ <x> ]]>\n</a>\n"},
      {"crlf document", "<a>\r\n<b>x</b>\r\n</a>\r\n", "<a>\r\n  <b>x</b>\r\n</a>\r\n"},
      {"comment keeps its own crlf", "<a>\r\n<!-- um\r\ndois -->\r\n</a>\r\n",
       "<a>\r\n  <!-- um\r\ndois -->\r\n</a>\r\n"},
      {"bom kept", "\xEF\xBB\xBF<a/>", "\xEF\xBB\xBF<a/>\n"},
      {"verbatim in element is not text-only", "<a>x<!--c--></a>", "<a>\n  x\n  <!--c-->\n</a>\n"},
      // A node goes to the innermost open element, or to the top level when none is open.
      {"children of the innermost element", "t<a><b/><!--c--></a><!--d-->",
       "t\n<a>\n  <b/>\n  <!--c-->\n</a>\n<!--d-->\n"},
      // A name after a blank that begins as other markup keeps the blank, so the result reads
      // back as the same tag.
      {"name like an instruction", "<\f?/\n >", "< ?/>\n"},
      {"name like a declaration", "< !x a = '1' ></ !x>", "< !x a = '1'></!x>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = format_xml(c.input);
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, c.want);
    auto again = format_xml(*got);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(*again, *got);
  }
}

TEST(Xml, OneLineLimitIsOneHundredBytes) {
  // "<t>" + text + "</t>" + LF: 3 + n + 4 + 1 bytes.
  std::string fits(92, 'x');
  auto got = format_xml("<t>" + fits + "</t>");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "<t>" + fits + "</t>\n");
  // The limit is inclusive and counts the line end; one more byte of text, below, makes 101 and
  // breaks the element up.
  EXPECT_EQ(got->size(), 100u);

  std::string too_long(93, 'x');
  got = format_xml("<t>" + too_long + "</t>");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "<t>\n  " + too_long + "\n</t>\n");

  // The indentation counts: one level costs two bytes.
  std::string nested(90, 'x');
  // With the indentation this is 2 + 3 + 90 + 4 + 1 = 100 bytes, which still fits; the extra "x"
  // below makes it 101.
  got = format_xml("<a><t>" + nested + "</t></a>");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "<a>\n  <t>" + nested + "</t>\n</a>\n");
  got = format_xml("<a><t>" + nested + "x</t></a>");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "<a>\n  <t>\n    " + nested + "x\n  </t>\n</a>\n");
}

TEST(Xml, Faults) {
  struct Case {
    std::string_view input, want;
  };
  // Names are compared with their case. A ">" inside quotes or inside the DOCTYPE brackets does
  // not end the tag or declaration, so those rows run to the end of the input. With several
  // elements open, the innermost one is reported.
  const Case cases[] = {
      {"<a><b></a>", "XML inválido: <b> fechado por </a>"},
      {"<a>", "XML inválido: <a> sem fechamento"},
      {"<a><b>", "XML inválido: <b> sem fechamento"},
      {"</a>", "XML inválido: </a> sem tag de abertura"},
      {"<>", "XML inválido: tag sem nome"},
      {"< />", "XML inválido: tag sem nome"},
      {"x <", "XML inválido: tag de abertura sem >"},
      {"<a title='x>", "XML inválido: tag de abertura sem >"},
      {"<A></a>", "XML inválido: <A> fechado por </a>"},
      {"<a></a", "XML inválido: tag de fechamento sem >"},
      {"<!DOCTYPE x [ <!ENTITY e 'v'> ", "XML inválido: declaração <! sem >"},
      {"<?xml version='1.0'", "XML inválido: instrução <? sem ?>"},
      {"<a><![CDATA[ x ]]</a>", "XML inválido: CDATA sem ]]>"},
      {"<!-- x --", "XML inválido: comentário <!-- sem -->"},
      // The first fault in reading order wins.
      {"</x><a>", "XML inválido: </x> sem tag de abertura"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto got = format_xml(c.input);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), c.want);
  }
}

TEST(Xml, NestingBound) {
  const std::size_t limit = doc_view::max_xml_depth;
  auto nested = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "<a>";
    for (std::size_t i = 0; i < depth; ++i) text += "</a>";
    return text;
  };
  auto ok = format_xml(nested(limit));
  ASSERT_TRUE(ok.has_value()) << ok.error();
  // The innermost element has limit - 1 ancestors, each adding two blanks, and being empty it
  // stays on one line.
  EXPECT_EQ(ok->find("\n" + std::string(2 * (limit - 1), ' ') + "<a></a>\n") != std::string::npos, true);

  // The number is written out here while the limit comes from the header, so the two must change
  // together.
  const std::string fault = "XML inválido: mais de 1024 níveis de elementos aninhados";
  auto deep = format_xml(nested(limit + 1));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error(), fault);

  // A self-closing element one level too deep is refused too.
  std::string self_closing;
  // These elements are never closed, yet the depth fault is expected: it is raised on reaching
  // <b/>, before the end of the input could reveal the missing closing tags.
  for (std::size_t i = 0; i < limit; ++i) self_closing += "<a>";
  self_closing += "<b/>";
  auto leaf = format_xml(self_closing);
  ASSERT_FALSE(leaf.has_value());
  EXPECT_EQ(leaf.error(), fault);

  // A million levels fail fast instead of exhausting the stack.
  std::string million;
  // One million tags of three bytes each.
  million.reserve(3000000);
  for (int i = 0; i < 1000000; ++i) million += "<a>";
  auto huge = format_xml(million);
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error(), fault);
}

TEST(Xml, NormalizeTag) {
  struct Case {
    std::string_view input, want;
  };
  // The input is a tag without its angle brackets. A run of white space becomes one space, or
  // nothing before the final slash; quoted values are copied as they are, and an unterminated
  // quote protects everything up to the end.
  const Case cases[] = {
      {"a", "a"},
      {"a   x='1'\t\ny=\"2\"", "a x='1' y=\"2\""},
      {"a x='  keep\n  '", "a x='  keep\n  '"},
      {"a x = '1'", "a x = '1'"},
      {"a x='1'/", "a x='1'/"},
      {"a  /", "a/"},
      {"a x='unterminated", "a x='unterminated"},
      {"a\xC2\xA0x", "a x"},  // NO-BREAK SPACE is white space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(normalize_tag(c.input), c.want);
  }
}

TEST(Xml, NulBytesAndMalformedUtf8AreText) {
  // The explicit length, 3 + 2 + 4 = 9, carries the string past the NUL. The byte 0xFF never
  // occurs in valid UTF-8 and must come out unchanged, not replaced.
  const std::string input("<a>\0\xFF</a>", 9);
  auto got = format_xml(input);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, input + "\n");
}

TEST(Xml, APieceAtATimeGivesTheWholeDocument) {
  // Over a mebibyte of output, CR LF endings and a mark: the pieces carry the finishing.
  std::string input = "\xEF\xBB\xBF<r>\r\n";
  for (int i = 0; i < 40000; ++i) input += "<a x='1'>  texto " + std::to_string(i) + "  </a>\r\n";
  input += "<!-- fim\r\n -->\r\n</r>\r\n";
  test_support::Pieces pieces;
  auto made = doc_view::format_xml(input, pieces.sink());
  ASSERT_TRUE(made.has_value()) << made.error();
  EXPECT_GT(pieces.list.size(), 1u);
  const std::string joined = pieces.joined();
  std::string want = "\xEF\xBB\xBF<r>\r\n";
  for (int i = 0; i < 40000; ++i) want += "  <a x='1'>texto " + std::to_string(i) + "</a>\r\n";
  want += "  <!-- fim\r\n -->\r\n</r>\r\n";
  EXPECT_EQ(joined, want);

  // A fault after the first pieces: they went out, and the fault comes back.
  std::size_t offered = 0;
  auto broken = doc_view::format_xml(input.substr(0, input.size() - 6), [&offered](std::string_view) {
    ++offered;
    return true;
  });
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error(), "XML inválido: <r> sem fechamento");
  EXPECT_GT(offered, 0u);
}

}  // namespace
