// The format command on real files: printing, --write in each encoding, the safe write and
// the refusals that leave the file untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "testing/system.hpp"

namespace {

using cli_test::TempDir;
using cli_test::zentrio;
namespace fs = std::filesystem;

const std::string messy_source = "User Function A()\nLocal x := 1   \nIf x > 0\nx++\nEndIf\nReturn x\n\n\n";
const std::string tidy_source = "User Function A()\n  Local x := 1\n  If x > 0\n    x++\n  EndIf\n  Return x\n";

TEST(Format, PrintsTheSourceAndLeavesTheFile) {
  TempDir dir;
  std::string file = dir.write("a.prw", messy_source);
  auto run = zentrio({"format", file});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, tidy_source);
  EXPECT_EQ(dir.read("a.prw"), messy_source);
}

TEST(Format, WriteRewritesTheFileWhereverTheFlagStands) {
  TempDir dir;
  std::string file = dir.write("a.prw", messy_source);
  auto run = zentrio({"format", file, "--write"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "reformatado (" + file + ", utf-8)\n");
  EXPECT_EQ(dir.read("a.prw"), tidy_source);

  // Relative path as typed, flag before another argument.
  dir.write("b.tlpp", "Function B()\r\nReturn\r\n");
  auto relative = zentrio({"format", "b.tlpp", "--write", "extra"}, {{}, dir.str()});
  EXPECT_EQ(relative.status, 0);
  EXPECT_EQ(relative.out, "reformatado (b.tlpp, utf-8)\n");
  EXPECT_EQ(dir.read("b.tlpp"), "Function B()\r\n  Return\r\n");
}

TEST(Format, WriteKeepsTheLineEndsOfTheFile) {
  TempDir dir;
  // A Windows checkout: CR LF everywhere, and a string left open at a line end, whose blanks
  // the compiler keeps in its value.
  const std::string crlf =
      "User Function A()\r\ncQuery := \"SELECT A1_COD   \r\ncQuery += \"FROM SA1010\"   \r\nReturn\r\n";
  std::string file = dir.write("a.prw", crlf);
  auto printed = zentrio({"format", file});
  EXPECT_EQ(printed.out,
            "User Function A()\n  cQuery := \"SELECT A1_COD   \n  cQuery += \"FROM SA1010\"\n  Return\n");
  auto run = zentrio({"format", file, "--write"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.read("a.prw"),
            "User Function A()\r\n  cQuery := \"SELECT A1_COD   \r\n  cQuery += \"FROM SA1010\"\r\n  Return\r\n");

  // Documents too; a line break inside a quoted CSV field is data and stays as it was.
  struct Case {
    std::string name, input, want;
  };
  const Case cases[] = {
      {"e.csv", "id;obs\r\n1;\"linha1\nlinha2\"\r\n", "id;obs\r\n1;\"linha1\nlinha2\"\r\n"},
      {"d.json", "{\"a\":\r\n1}\r\n", "{\r\n  \"a\": 1\r\n}\r\n"},
      {"n.txt", "a  \r\nb\r\n", "a\r\nb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string doc = dir.write(c.name, c.input);
    auto written = zentrio({"format", doc, "--write"});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(dir.read(c.name), c.want);
  }
}

TEST(Format, WriteRefusesBytesThatWouldReadBackAsAnotherText) {
  TempDir dir;
  struct Case {
    std::string name, bytes, encoding;
  };
  const Case cases[] = {
      // cp1252 only because of the trailing no-break space (A0) that the formatter trims: the
      // bytes of "PreÃ§o" left alone are UTF-8 for "Preço".
      {"preco.prw", "User Function A()\nConOut('Pre\xC3\xA7o')\xA0\n", "cp1252"},
      // A U+FEFF that ends up at the head would be taken for a byte-order mark.
      {"marca.prw", "  \xEF\xBB\xBFx := 1\n", "utf-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir.write(c.name, c.bytes);
    auto run = zentrio({"format", file, "--write"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "erro: " + file + ": o resultado gravado em " + c.encoding +
                           " seria lido de volta como outro texto\n");
    EXPECT_EQ(dir.read(c.name), c.bytes);
  }
}

TEST(Format, WriteKeepsTheFileEncoding) {
  TempDir dir;
  // "Ação" in Windows-1252: the file is not UTF-8, so it is read and written as cp1252.
  std::string cp1252 = "User Function A()\nConOut('A\xE7\xE3o \x80')\n";
  std::string file = dir.write("w.prw", cp1252);
  auto run = zentrio({"format", file, "--write"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "reformatado (" + file + ", cp1252)\n");
  EXPECT_EQ(dir.read("w.prw"), "User Function A()\n  ConOut('A\xE7\xE3o \x80')\n");

  // Printing gives UTF-8 whatever the file's encoding.
  auto printed = zentrio({"format", file});
  EXPECT_EQ(printed.out, "User Function A()\n  ConOut('A\xC3\xA7\xC3\xA3o \xE2\x82\xAC')\n");

  std::string bom = "\xEF\xBB\xBFIf a\nx\nEndIf\n";
  std::string bom_file = dir.write("b.prw", bom);
  auto with_mark = zentrio({"format", bom_file, "--write"});
  EXPECT_EQ(with_mark.status, 0);
  EXPECT_EQ(with_mark.out, "reformatado (" + bom_file + ", utf-8-bom)\n");
  EXPECT_EQ(dir.read("b.prw"), "\xEF\xBB\xBFIf a\n  x\nEndIf\n");
}

TEST(Format, DocumentsByKindOfThePathAsTyped) {
  TempDir dir;
  struct Case {
    std::string name, input, want;
  };
  const Case cases[] = {
      {"dados.CSV", "\"a\",b\r\n1,\" x\"\r\n", "a,b\r\n1,\" x\"\r\n"},
      {"doc.xml", "<a><b>x</b></a>", "<a>\n  <b>x</b>\n</a>\n"},
      {"leia.md", "texto\n# T\nmais  \n", "texto\n\n# T\n\nmais  \n"},
      {"notas.txt", "a  \n\n\n", "a\n"},
      {"Makefile", "all:  \n", "all:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = zentrio({"format", dir.write(c.name, c.input)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.want);
  }

  // A document written back in place.
  std::string xml = dir.write("w.svg", "<svg><g/></svg>");
  auto written = zentrio({"format", "--write", xml});
  EXPECT_EQ(written.status, 1);  // "--write" is the file argument here
  auto ok = zentrio({"format", xml, "--write"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(dir.read("w.svg"), "<svg>\n  <g/>\n</svg>\n");
}

TEST(Format, RejectedDocumentLeavesTheFileUntouched) {
  TempDir dir;
  std::string file = dir.write("quebrado.xml", "<a><b></a>");
  for (bool write : {false, true}) {
    SCOPED_TRACE(write);
    auto run = write ? zentrio({"format", file, "--write"}) : zentrio({"format", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "erro: XML inválido: <b> fechado por </a>\n");
    EXPECT_EQ(dir.read("quebrado.xml"), "<a><b></a>");
  }
}

TEST(Format, SourceNestedTooDeepFailsAndLeavesTheFileUntouched) {
  TempDir dir;
  std::string original = "User Function X()\n";
  for (int i = 0; i < 2000; ++i) original += "If a\n";
  std::string file = dir.write("fundo.prw", original);
  for (bool write : {false, true}) {
    SCOPED_TRACE(write);
    auto run = write ? zentrio({"format", file, "--write"}) : zentrio({"format", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "erro: fonte com mais de 1024 níveis de blocos abertos\n");
    EXPECT_EQ(dir.read("fundo.prw"), original);
  }
}

TEST(Format, InvalidJsonFailsWithTheReaderMessage) {
  TempDir dir;
  std::string file = dir.write("dados.json", "{\"a\": [1,]}");
  auto run = zentrio({"format", file, "--write"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "erro: JSON inválido: trailing comma at line 1 column 10\n");
  EXPECT_EQ(dir.read("dados.json"), "{\"a\": [1,]}");
}

TEST(Format, WriteNeverLosesCharactersTheEncodingCannotHold) {
  TempDir dir;
  // Not UTF-8 (the lone 0xE9), so the file is cp1252; the escape names a character cp1252 lacks.
  const std::string original = "{\"a\": \"\xE9\", \"b\": \"\\u4e2d\"}";
  std::string file = dir.write("dados.json", original);
  auto printed = zentrio({"format", file});
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.out, "{\n  \"a\": \"\xC3\xA9\",\n  \"b\": \"\xE4\xB8\xAD\"\n}\n");

  auto run = zentrio({"format", file, "--write"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "erro: " + file + ": o resultado tem caracteres que cp1252 não representa\n");
  EXPECT_EQ(dir.read("dados.json"), original);

  // Escapes of characters that cp1252 has are written as its bytes.
  std::string fine = dir.write("ok.json", "[\"\xE9\", \"\\u20ac\"]");
  auto ok = zentrio({"format", fine, "--write"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, "reformatado (" + fine + ", cp1252)\n");
  EXPECT_EQ(dir.read("ok.json"), "[\n  \"\xE9\",\n  \"\x80\"\n]\n");

  // U+0080 to U+009F: only the five that cp1252 leaves undefined have a byte of their own;
  // the others would come back as the characters of those bytes (0x80 reads back as the euro).
  for (std::string escape : {"\\u0080", "\\u009f"}) {
    SCOPED_TRACE(escape);
    const std::string c1 = "[\"\xE9\", \"" + escape + "\"]";
    std::string path = dir.write("c1.json", c1);
    auto refused = zentrio({"format", path, "--write"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "erro: " + path + ": o resultado tem caracteres que cp1252 não representa\n");
    EXPECT_EQ(dir.read("c1.json"), c1);
  }
  std::string undefined = dir.write("c1.json", "[\"\xE9\", \"\\u0081\"]");
  auto kept = zentrio({"format", undefined, "--write"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(dir.read("c1.json"), "[\n  \"\xE9\",\n  \"\x81\"\n]\n");
}

TEST(Format, UsageAndReadErrors) {
  TempDir dir;
  auto none = zentrio({"format"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "erro: uso: format <arquivo> [--write]\n");

  auto flag_only = zentrio({"format", "--write"}, {{}, dir.str()});
  EXPECT_EQ(flag_only.status, 1);
  EXPECT_EQ(flag_only.err, "erro: --write: io: " + test_support::missing_file_text() + "\n");

  std::string missing = dir.at("falta.prw");
  auto run = zentrio({"format", missing, "--write"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "erro: " + missing + ": io: " + test_support::missing_file_text() + "\n");

  auto folder = zentrio({"format", dir.str()});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "erro: " + dir.str() + ": io: Is a directory\n");
}

TEST(Format, WriteKeepsPermissionBitsAndFollowsSymbolicLinks) {
  if (test_support::on_windows) GTEST_SKIP() << "POSIX mode bits do not exist on Windows, and links need a privilege there";
  TempDir dir;
  std::string file = dir.write("real.prw", messy_source);
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(file, mode);
  auto run = zentrio({"format", file, "--write"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(fs::status(file).permissions(), mode);

  std::string target = dir.write("alvo.prw", messy_source);
  std::string link = dir.at("atalho.prw");
  std::filesystem::create_symlink(target, link);
  auto through = zentrio({"format", link, "--write"});
  EXPECT_EQ(through.status, 0);
  EXPECT_EQ(through.out, "reformatado (" + link + ", utf-8)\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(dir.read("alvo.prw"), tidy_source);
}

TEST(Format, ReadOnlyFolderFailsAndKeepsTheFile) {
  if (test_support::on_windows) GTEST_SKIP() << "a folder's POSIX mode bits do not exist on Windows";
  TempDir dir;
  std::string file = dir.write("ro/fonte.prw", messy_source);
  fs::permissions(dir.at("ro"), fs::perms(0555));
  fs::permissions(dir.str(), fs::perms(0755));
  auto run = cli_test::zentrio_unprivileged({"format", file, "--write"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "erro: " + file + ": io: Permission denied\n");
  EXPECT_EQ(dir.read("ro/fonte.prw"), messy_source);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.at("ro")), std::filesystem::directory_iterator{}), 1);
}

TEST(Format, WriteLeavesAWriteProtectedFileAlone) {
  if (test_support::on_windows) GTEST_SKIP() << "POSIX mode bits do not exist on Windows";
  TempDir dir;
  std::string file = dir.write("a.prw", messy_source);
  fs::permissions(file, fs::perms(0444));
  fs::permissions(dir.str(), fs::perms(0777));  // a rename over it would be allowed
  auto run = cli_test::zentrio_unprivileged({"format", file, "--write"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "erro: " + file + ": io: Permission denied\n");
  EXPECT_EQ(dir.read("a.prw"), messy_source);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0444));
}

}  // namespace

namespace {

// What Notepad's "Unicode", PowerShell's > and spreadsheet exports write: UTF-16 behind its
// byte order mark, refused by printing and by --write alike, for every kind of file.
TEST(Format, Utf16FilesAreRefusedAndLeftAlone) {
  struct Case {
    std::string name, bytes, mark;
  };
  const std::string little = std::string("\xff\xfe" "a\0\r\0\n\0", 8);
  const std::string big = std::string("\xfe\xff\0a\0\r\0\n", 8);
  const Case cases[] = {
      {"u.txt", little, "FF FE"}, {"u.prw", little, "FF FE"}, {"u.csv", little, "FF FE"},
      {"u.md", little, "FF FE"},  {"u.json", big, "FE FF"},   {"u.tlpp", big, "FE FF"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write(c.name, c.bytes);
    for (bool write : {false, true}) {
      std::vector<std::string> args = {"format", c.name};
      if (write) args.push_back("--write");
      auto run = zentrio(args, {{}, dir.str()});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "erro: " + c.name + ": arquivo em UTF-16 (começa com " + c.mark +
                             "), que o format não lê; salve-o em UTF-8 ou cp1252\n");
      EXPECT_EQ(dir.read(c.name), c.bytes);
    }
  }
  // Zero bytes elsewhere, and the two marks' bytes anywhere but at the head, are text as before.
  dir.write("z.txt", std::string("a\0b  \n\xff\xfe\n", 9));
  auto run = zentrio({"format", "z.txt", "--write"}, {{}, dir.str()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "reformatado (z.txt, cp1252)\n");
  EXPECT_EQ(dir.read("z.txt"), std::string("a\0b\n\xff\xfe\n", 7));
}

}  // namespace
