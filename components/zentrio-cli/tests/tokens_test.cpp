// The tokens command and the helpers the commands on one file share.
#include <gtest/gtest.h>

#include <string>

#include "advpl-syntax/lexer.hpp"
#include "cli.hpp"
#include "cli_support.hpp"
#include "testing/system.hpp"
#include "json/json.hpp"

namespace {

using cli_test::TempDir;
using cli_test::zentrio;
using namespace std::string_literals;

// The whole output is compared, so key order, the two-space indent and the final newline are all
// pinned. Columns count from 1: "User" fills 1 to 4 and "Function" 6 to 13, which puts "A" at 15.
// The blanks and the line end give no token.
TEST(Tokens, UserFunctionAsIndentedJson) {
  TempDir dir;
  auto run = zentrio({"tokens", dir.write("a.prw", "User Function A()\n")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string object = "  {\n    \"kind\": \"%s\",\n    \"text\": \"%s\",\n"
                             "    \"line\": 1,\n    \"column\": %s\n  }";
  // Each replace fills the first "%s" still left, so the calls must run in the order kind, text,
  // column. A value that held "%s" itself would be hit by the next replace.
  auto token = [&](std::string kind, std::string text, std::string column) {
    std::string s = object;
    s.replace(s.find("%s"), 2, kind);
    s.replace(s.find("%s"), 2, text);
    s.replace(s.find("%s"), 2, column);
    return s;
  };
  EXPECT_EQ(run.out, "[\n" + token("keyword", "User", "1") + ",\n" +
                         token("keyword", "Function", "6") + ",\n" +
                         token("function", "A", "15") + ",\n" +
                         token("punctuation", "(", "16") + ",\n" +
                         token("punctuation", ")", "17") + "\n]\n");
}

// No tokens still print a valid array, on one line. Whatever follows the path is ignored, even
// when it looks like an option.
TEST(Tokens, EmptyFileAndExtraArguments) {
  TempDir dir;
  auto empty = zentrio({"tokens", dir.write("vazio.prw", "")});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "[]\n");
  auto extra = zentrio({"tokens", dir.write("b.prw", "x"), "ignorado", "--hints"});
  EXPECT_EQ(extra.status, 0);
  EXPECT_NE(extra.out.find("\"text\": \"x\""), std::string::npos);
  EXPECT_EQ(extra.out.find("ignorado"), std::string::npos);
}

TEST(Tokens, StringEscapes) {
  TempDir dir;
  // A tab, a backslash, a doubled quote, a control character, an é and a comment with CR.
  std::string src = "\"a\tb\\c\"\"d\x01\xC3\xA9\" // fim\r\n";
  auto run = zentrio({"tokens", dir.write("s.prw", src)});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\"text\": \"\\\"a\\tb\\\\c\\\"\\\"d\\u0001\xC3\xA9\\\"\""),
            std::string::npos)
      << run.out;
  // Only the line feed ends the comment; the CR before it belongs to the token.
  EXPECT_NE(run.out.find("\"text\": \"// fim\\r\""), std::string::npos) << run.out;
}

// The command lays out its JSON itself; it must give exactly what the two-space writer gives
// for the same array of token objects, whatever bytes the tokens hold.
TEST(Tokens, SameBytesAsTheIndentedWriter) {
  std::string src = "User Function Teste(a)\r\n  Local c := \"";
  // The line feed is left out so that the string literal opened above stays on one source line.
  for (int c = 1; c < 0x20; ++c) {
    if (c != '\n') src += static_cast<char>(c);
  }
  src += "\x7F\\/\"\"\" + 'x\"y' // \xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80\r\n";
  // A NUL, other controls, DEL, a no-break space and a CJK letter outside strings too.
  src += "\x01\x1F\x7F"s + '\0' + " \xC2\xA0 \xE4\xB8\xAD := .T. /* a\n\tb */ &m #x 0x1F\n";
  // A long comment, then short tokens again.
  src += "/* " + std::string(3000, 'x') + "\t\x01 */ \"a\tb\"\n";
  src += "Return\n";
  TempDir dir;
  auto run = zentrio({"tokens", dir.write("t.prw", src)});
  ASSERT_EQ(run.status, 0) << run.err;

  json::Array array;
  // The tokens are taken from src directly, which matches what the command sees because src is
  // valid UTF-8. The false goes with the .prw name of the file.
  for (const advpl_syntax::Token& t : advpl_syntax::tokenize(src, false)) {
    json::Object object;
    // The append order is the key order the command writes, and the comparison below is byte for
    // byte.
    object.append("kind", json::Value(advpl_syntax::token_kind_name(t.kind)));
    object.append("text", json::Value(advpl_syntax::token_text(t, src)));
    object.append("line", json::Value(t.line));
    object.append("column", json::Value(t.column));
    array.push_back(json::Value(std::move(object)));
  }
  // Guards against a comparison that passes on next to nothing. It has to come before the array is
  // moved from.
  ASSERT_GT(array.size(), 20u);
  EXPECT_EQ(run.out, json::write(json::Value(std::move(array)), json::Indent::TwoSpaces) + "\n");
}

// "Try" is a keyword only under the TLPP flag, so its kind shows whether the flag was set. The
// extension is matched case-sensitively.
TEST(Tokens, TlppFlagComesFromTheExtension) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* kind;
  };
  for (const Case& c : {Case{"a.prw", "identifier"}, Case{"a.tlpp", "keyword"},
                        Case{"a.TLPP", "identifier"}}) {
    SCOPED_TRACE(c.name);
    auto run = zentrio({"tokens", dir.write(c.name, "Try")});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(std::string("\"kind\": \"") + c.kind + "\""), std::string::npos) << run.out;
  }
}

TEST(Tokens, Errors) {
  TempDir dir;
  auto none = zentrio({"tokens"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "erro: uso: tokens <arquivo>\n");

  std::string missing = dir.at("falta.prw");
  auto run = zentrio({"tokens", missing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "erro: " + missing + ": io: " + test_support::missing_file_text() + "\n");

  // Only the start of the message is compared, since the rest is the system's own text for reading
  // a folder. Searching backwards from position 0 can match only at the start.
  auto folder = zentrio({"tokens", dir.str()});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.out, "");
  EXPECT_EQ(folder.err.rfind("erro: " + dir.str() + ": io: ", 0), 0u) << folder.err;

  // The path is reported as typed, relative paths included.
  dir.write("sub/x.prw", "x");
  // The folder "sub" exists thanks to the write above, so what is missing is the file and not its
  // folder, which has a different error text.
  auto relative = zentrio({"tokens", "sub/nada.prw"}, {{}, dir.str()});
  EXPECT_EQ(relative.err, "erro: sub/nada.prw: io: " + test_support::missing_file_text() + "\n");
}

TEST(Tokens, Windows1252Example) {
  auto run = zentrio({"tokens", cli_test::examples_dir() + "/cadastro.prw"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The cp1252 bytes come out as UTF-8 text.
  EXPECT_NE(run.out.find("\"text\": \"\\\"Jos\xC3\xA9\\\"\""), std::string::npos);
  EXPECT_NE(run.out.find("\"text\": \"CadCli\""), std::string::npos);
}

TEST(Tokens, ClosedPipeEndsQuietly) {
  if (test_support::on_windows) GTEST_SKIP() << "runs the program through sh and head, which a Windows build under wine does not have";
  TempDir dir;
  // The output must be far larger than a pipe's buffer, so that the program is still writing when
  // head exits after one line.
  std::string big;
  while (big.size() < (2u << 20)) big += "User Function Teste()\n    Local x := 1 // c\nReturn x\n";
  std::string file = dir.write("big.prw", big);
  // The arguments after the script become $0 and $1, so the paths need no quoting inside it. The
  // status is echoed inside the parentheses because the pipeline's own status is head's, and to
  // stderr because stdout is the pipe.
  auto run = cli_test::run_program(
      "sh", {"-c", "(\"$0\" tokens \"$1\"; echo \"status=$?\" >&2) | head -1", ZENTRIO_BIN_FOR_TESTS, file});
  EXPECT_EQ(run.out, "[\n");
  // Status 1 from the failed write, not 141 from SIGPIPE, and no message.
  EXPECT_EQ(run.err, "status=1\n");
}

TEST(SourceText, ReadsAndDecodes) {
  TempDir dir;
  // A lone E9 byte at the end is not valid UTF-8, so the file is taken as Windows-1252, where E9
  // is é, and the text comes back as C3 A9.
  auto cp = zentrio_cli::read_source_text(dir.write("c.prw", "caf\xE9"));
  ASSERT_TRUE(cp.has_value());
  EXPECT_EQ(cp->text, "caf\xC3\xA9");
  EXPECT_EQ(cp->encoding, advpl_syntax::SourceEncoding::Windows1252);
  // The mark is removed from the text and survives only in the encoding.
  auto bom = zentrio_cli::read_source_text(dir.write("b.prw", "\xEF\xBB\xBFx"));
  ASSERT_TRUE(bom.has_value());
  EXPECT_EQ(bom->text, "x");
  EXPECT_EQ(bom->encoding, advpl_syntax::SourceEncoding::Utf8Bom);
  auto missing = zentrio_cli::read_source_text("nada/aqui.prw");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "nada/aqui.prw: io: " + test_support::missing_folder_text());
  EXPECT_EQ(zentrio_cli::path_error_text("a b.prw", "io: x"), "a b.prw: io: x");
}

TEST(SourceText, TlppFlagOfAPath) {
  struct Case {
    const char* path;
    bool want;
  };
  // Only the last path component counts, with a trailing slash ignored, and its part after the
  // last dot must be exactly "tlpp" with something before that dot. So "..tlpp" passes with "." as
  // its stem, while ".tlpp" has no stem and fails.
  const Case cases[] = {
      {"a.tlpp", true},       {"dir/a.tlpp", true},    {"a.b.tlpp", true},
      {"a.tlpp/", true},      {"..tlpp", true},        {"a.TLPP", false},
      {"a.th", false},        {".tlpp", false},        {"dir/.tlpp", false},
      {"a.prw", false},       {"tlpp", false},         {"a.tlpp.bak", false},
      {"a.", false},          {"", false},             {"a.tlpp.d/b.prw", false},
  };
  for (const Case& c : cases) EXPECT_EQ(zentrio_cli::is_tlpp_path(c.path), c.want) << c.path;
}

}  // namespace
