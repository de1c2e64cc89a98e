/*
 * Feeds small source texts to the doc comment parser and compares a one-line-per-entry text of the
 * resulting table with the expected text. The text form shows key, description, parameters and
 * return together, so one string comparison catches a wrong value as well as an entry too many or
 * too few. The first test follows one complete block, and the table of cases after it covers
 * markers, tags, line ends and closings one at a time.
 */
#include "workspace-index/docs.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "docs_internal.hpp"

namespace {

using workspace_index::DocComment;
using workspace_index::parse_doc_comments;

// "key: description | params | returns" for every entry, sorted by key.
std::string dump(const workspace_index::DocTable& table) {
  // The map holds pointers into `table`, which the caller keeps alive during the call, so no entry
  // is copied just to be ordered.
  std::map<std::string, const DocComment*> sorted;
  for (const auto& [key, doc] : table) sorted[key] = &doc;
  std::string out;
  for (const auto& [key, doc] : sorted) {
    out += "[" + key + "] " + doc->description + " |";
    for (const auto& p : doc->params) out += " (" + p + ")";
    // An absent return prints as "-" and a return tag without a value as "()", which keeps the two
    // states apart in the expected texts.
    out += " | " + (doc->returns ? "(" + *doc->returns + ")" : std::string("-")) + "\n";
  }
  return out;
}

// Description lines lose their indentation and are joined by one blank, and the `@type` line shows
// up in none of the three printed fields. The key is the upper-cased name from the marker line.
TEST(ProtheusDoc, FullBlock) {
  const std::string src =
      "/*/{Protheus.doc} SomaValores\n"
      "Soma dois valores.\n"
      "  Retorna a soma.\n"
      "@type function\n"
      "@param nA, numeric, primeiro valor\n"
      "@param nB, numeric, segundo valor\n"
      "@return numeric, a soma\n"
      "/*/\n"
      "User Function SomaValores(nA, nB)\n"
      "Return nA + nB\n";
  EXPECT_EQ(dump(parse_doc_comments(src, false)),
            "[SOMAVALORES] Soma dois valores. Retorna a soma. | (nA, numeric, primeiro valor) "
            "(nB, numeric, segundo valor) | (numeric, a soma)\n");
}

TEST(ProtheusDoc, Blocks) {
  struct Case {
    std::string_view name;
    std::string src;
    std::string want;
  };
  // An empty `want` means the table has no entry at all. Two blanks after a key mean an entry
  // whose description is empty, as in "[F]  | () | ()".
  const Case cases[] = {
      {"blank after the opening", "/*/ {Protheus.doc} Foo\nx\n/*/", "[FOO] x | | -\n"},
      {"plain block comment", "/* {Protheus.doc} Foo\nx\n*/", ""},
      {"marker is case-sensitive", "/*/{protheus.doc} Foo\nx\n/*/", ""},
      {"tags in any case, last return wins",
       "/*/{Protheus.doc} F\n@PARAM a\n@Param b\n@return x\n@Returns y\n/*/", "[F]  | (a) (b) | (y)\n"},
      {"description after a tag is lost", "/*/{Protheus.doc} F\nantes\n@author eu\ndepois\n/*/",
       "[F] antes | | -\n"},
      {"empty tag ends the description", "/*/{Protheus.doc} F\nantes\n@\ndepois\n@ x\n/*/", "[F] antes | | -\n"},
      {"tag without value", "/*/{Protheus.doc} F\n@param\n@return\n/*/", "[F]  | () | ()\n"},
      {"CR LF line ends", "/*/{Protheus.doc} F\r\nlinha\r\n@param a\r\n@return b\r\n/*/\r\n",
       "[F] linha | (a) | (b)\n"},
      {"first block of a name wins", "/*/{Protheus.doc} Foo\num\n/*/\n/*/{Protheus.doc} FOO\ndois\n/*/",
       "[FOO] um | | -\n"},
      {"marker alone documents the empty name", "/*/{Protheus.doc}\nx\n/*/", "[] x | | -\n"},
      {"name of several words", "/*/{Protheus.doc} Classe Pessoa \n/*/", "[CLASSE PESSOA]  | | -\n"},
      {"only ASCII letters are upper-cased in the key", "/*/{Protheus.doc} ação\n/*/", "[AçãO]  | | -\n"},
      {"marker inside a string", "cX := \"/*/{Protheus.doc} Foo\"\n", ""},
      {"marker after a line comment", "// /*/{Protheus.doc} Foo\n", ""},
      {"closed with */", "/*/{Protheus.doc} Foo\nx\n*/", "[FOO] x | | -\n"},
      {"closed on the marker line", "/*/{Protheus.doc} Foo /*/", "[FOO]  | | -\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dump(parse_doc_comments(c.src, false)), c.want);
  }
}

}  // namespace
