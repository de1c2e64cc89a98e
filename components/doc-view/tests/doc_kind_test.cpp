/*
 * Maps paths to document kinds by extension alone, with no file opened, and checks which kinds
 * count as source code. The table covers the known extensions and the near misses that must fall
 * back to plain text.
 */
#include "doc-view/doc_kind.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using doc_view::DocKind;

TEST(DocKind, ByExtension) {
  struct Case {
    std::string_view path;
    DocKind want;
  };
  // Only what follows the last dot of the last path component counts, and both "/" and "\"
  // separate components: "lista.tar.csv" is delimited, while "a.csv/notas" has no extension. A
  // name that is just an extension, such as ".json", still matches. The whole extension must
  // match, so "prwx" and "pr" do not pass for "prw".
  const Case cases[] = {
      {"C:\\fontes\\ROTINA01.PRW", DocKind::Advpl},
      {"a.ch", DocKind::Advpl},
      {"a.prx", DocKind::Advpl},
      {"a.prg", DocKind::Advpl},
      {"a.aph", DocKind::Advpl},
      {"a.apw", DocKind::Advpl},
      {"a.apl", DocKind::Advpl},
      {"a.ahu", DocKind::Advpl},
      {"a.ppx", DocKind::Advpl},
      {"a.ppp", DocKind::Advpl},
      {"src/x.TlPp", DocKind::Tlpp},
      {"inc/x.th", DocKind::Tlpp},
      {"dados.CSV", DocKind::Delimited},
      {"dados.tsv", DocKind::Delimited},
      {"icon.SVG", DocKind::Xml},
      {"a.xsd", DocKind::Xml},
      {"a.xsl", DocKind::Xml},
      {"a.xslt", DocKind::Xml},
      {"a.wsdl", DocKind::Xml},
      {"a.xml", DocKind::Xml},
      {"a.json", DocKind::Json},
      {"README.markdown", DocKind::Markdown},
      {"README.md", DocKind::Markdown},
      {"Makefile", DocKind::PlainText},
      {"arquivo.", DocKind::PlainText},
      {"pasta/", DocKind::PlainText},
      {"arquivo.txt", DocKind::PlainText},
      {"arquivo.tar.gz", DocKind::PlainText},
      {"lista.tar.csv", DocKind::Delimited},
      {".json", DocKind::Json},
      {"dir.xml\\leia", DocKind::PlainText},
      {"a.csv/notas", DocKind::PlainText},
      {"", DocKind::PlainText},
      {"a.prwx", DocKind::PlainText},
      {"a.pr", DocKind::PlainText},
      {"a.markdownx", DocKind::PlainText},
      // Only A to Z are lower-cased: "\xC3\x89" (É) stays as it is and matches nothing.
      {"a.j\xC3\x89SON", DocKind::PlainText},
      {"a.PR\xC3\x89", DocKind::PlainText},
  };
  for (const Case& c : cases) {
    // The path labels a failure, and EXPECT lets the remaining rows run after one.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(doc_view::doc_kind(c.path), c.want);
  }
}

// The two kinds accepted here are the ones format_document answers with a failure instead of
// formatted text.
TEST(DocKind, SourceKinds) {
  EXPECT_TRUE(doc_view::is_source_kind(DocKind::Advpl));
  EXPECT_TRUE(doc_view::is_source_kind(DocKind::Tlpp));
  EXPECT_FALSE(doc_view::is_source_kind(DocKind::Delimited));
  EXPECT_FALSE(doc_view::is_source_kind(DocKind::PlainText));
}

}  // namespace
