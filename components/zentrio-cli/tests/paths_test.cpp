// Paths and names as users on Windows have them, run on every system (the Windows build under
// wine too): folders and files with non-ASCII names in lint, search, symbols, format --write
// and tds, CR LF sources, what a crashed save leaves behind, a git planted in the current
// folder, and drive letters and backslashes where only Windows has them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "testing/system.hpp"

namespace {

using CliRun = cli_test::Run;
using cli_test::TempDir;

const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));

// zentrio run in `dir`, with relative paths as a user types them.
CliRun zentrio_in(const TempDir& dir, const std::vector<std::string>& args) {
  return cli_test::zentrio(args, {{}, dir.str()});
}

// A workspace under a folder named as in a Brazilian user's profile.
class Workspace : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("co/Relatórios/ação.prw", "User Function função()\nEndIf\nReturn\n");
    dir.write("co/Relatórios/Café.tlpp", "Class Máquina\nEndClass\n");
    dir.write("co/b.prw", "x := 1\r\nIf x\r\nEndIf\r\nReturn\r\n");
  }
  TempDir dir;
};

TEST_F(Workspace, LintOfAFolderWithANonAsciiName) {
  CliRun run = zentrio_in(dir, {"lint", "co/Relatórios"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "co/Relatórios" + sep + "ação.prw:2:1: erro: EndIf sem bloco aberto.\n"
                     "2 fonte(s), 1 com problema: 1 erro(s), 0 aviso(s), 0 dica(s) (--hints mostra)\n");
  // The same through the full path, whatever its form on the system.
  CliRun full = cli_test::zentrio({"lint", dir.at("co/Relatórios/ação.prw")});
  EXPECT_EQ(full.out, dir.at("co/Relatórios/ação.prw") + ":2:1: erro: EndIf sem bloco aberto.\n"
                      "1 fonte(s), 1 com problema: 1 erro(s), 0 aviso(s), 0 dica(s) (--hints mostra)\n");
}

TEST_F(Workspace, SearchAndSymbolsReadNonAsciiNames) {
  CliRun search = zentrio_in(dir, {"search", "co", "função"});
  EXPECT_EQ(search.status, 0) << search.err;
  EXPECT_EQ(search.out, "Relatórios/ação.prw:1:15: User Function função()\n"
                        "1 ocorrência(s) em 1 arquivo(s) de 3 lido(s)\n");
  CliRun symbols = zentrio_in(dir, {"symbols", "co"});
  EXPECT_EQ(symbols.status, 0) << symbols.err;
  EXPECT_EQ(symbols.err.rfind("3 fonte(s) indexado(s), 2 símbolo(s) em ", 0), 0u) << symbols.err;
  EXPECT_NE(symbols.out.find("Relatórios/ação.prw:1  "), std::string::npos) << symbols.out;
  EXPECT_NE(symbols.out.find("Relatórios/Café.tlpp:1  "), std::string::npos) << symbols.out;
}

TEST_F(Workspace, CrLfSourcesCountLinesAsLf) {
  CliRun lint = zentrio_in(dir, {"lint", "co/b.prw"});
  EXPECT_EQ(lint.out, "1 fonte(s), 0 com problema: 0 erro(s), 0 aviso(s), 0 dica(s) (--hints mostra)\n");
  CliRun search = zentrio_in(dir, {"search", "co", "EndIf", "--case"});
  EXPECT_EQ(search.out, "Relatórios/ação.prw:2:1: EndIf\nb.prw:3:1: EndIf\n"
                        "2 ocorrência(s) em 2 arquivo(s) de 3 lido(s)\n");
}

TEST_F(Workspace, FormatWriteOfANonAsciiFileWithLeftoversOfACrashedSave) {
  // What an interrupted save leaves beside the file, under the names a temporary file has had.
  dir.write("co/Relatórios/ação.prw.zentrio-tmp", "resto");
  dir.write("co/Relatórios/.ação.prw.tmp", "resto");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CliRun run = zentrio_in(dir, {"format", "co/Relatórios/ação.prw", "--write"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "reformatado (co/Relatórios/ação.prw, utf-8)\n");
    EXPECT_EQ(dir.read("co/Relatórios/ação.prw"), "User Function função()\nEndIf\nReturn\n");
  }
  EXPECT_EQ(dir.read("co/Relatórios/ação.prw.zentrio-tmp"), "resto");
  std::size_t names = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / files::native_path("co/Relatórios"))) {
    (void)entry;
    ++names;
  }
  EXPECT_EQ(names, 4u) << "a save must leave no temporary file of its own";
}

TEST_F(Workspace, TdsFilesInFoldersWithNonAsciiNames) {
  CliRun add = zentrio_in(dir, {"tds", "add", "produção", "h", "1", "--file", "Configurações/servers.json"});
  EXPECT_EQ(add.status, 0) << add.err;
  EXPECT_EQ(add.out, "produção salvo em Configurações/servers.json\n");
  CliRun list = zentrio_in(dir, {"tds", "list", "--file", "Configurações/servers.json"});
  EXPECT_EQ(list.out, "arquivo: Configurações/servers.json\n- produção  h:1  [totvs_server_protheus]\n");
  // A second save goes over what a crashed one left.
  dir.write("Configurações/.servers.json.tmp", "resto");
  EXPECT_EQ(zentrio_in(dir, {"tds", "select", "produção", "--file", "Configurações/servers.json"}).status, 0);

  CliRun debug = zentrio_in(dir, {"tds", "debug", "add", "Área de trabalho", "Teste", "U_TESTE"});
  EXPECT_EQ(debug.status, 0) << debug.err;
  EXPECT_EQ(debug.out, "configuração \"Teste\" salva em Área de trabalho" + sep + ".vscode" + sep + "launch.json\n");
  EXPECT_NE(dir.read("Área de trabalho/.vscode/launch.json").find("\"program\": \"U_TESTE\""), std::string::npos);
}

TEST_F(Workspace, AGitInTheCurrentFolderIsNeverRun) {
  // An untrusted checkout carrying its own git: with no git on PATH the folder is walked, and
  // the planted program (the tests' stand-in, which records every run) never starts.
  const std::filesystem::path program = files::native_path(FAKE_GIT_PROGRAM);
  std::filesystem::copy_file(program, dir.path() / files::native_path("co/git" + files::path_text(program.extension())));
  TempDir records;
  TempDir empty;
  CliRun run = cli_test::zentrio({"lint", "."}, {{{"PATH", empty.str()}, {"FAKE_GIT_DIR", records.str()}}, dir.at("co")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "." + sep + "Relatórios/ação.prw:2:1: erro: EndIf sem bloco aberto.\n"
                     "3 fonte(s), 1 com problema: 1 erro(s), 0 aviso(s), 0 dica(s) (--hints mostra)\n");
  EXPECT_EQ(records.read("calls"), "<missing>") << "the planted git ran";
  for (const char* command : {"search", "symbols"}) {
    SCOPED_TRACE(command);
    cli_test::zentrio({command, ".", "x"}, {{{"PATH", empty.str()}, {"FAKE_GIT_DIR", records.str()}}, dir.at("co")});
    EXPECT_EQ(records.read("calls"), "<missing>") << "the planted git ran";
  }
}

// A folder chain far longer than the 260 characters Windows once allowed a path: the commands
// that walk a folder see the files at its bottom as well as those above.
TEST_F(Workspace, FoldersDeeperThanTheOldPathLimitAreWalked) {
  // Windows takes a path that long from the tests in its long form only.
  auto any_length = [](const std::string& path) {
    return files::native_path(test_support::on_windows ? "\\\\?\\" + path : path);
  };
  std::string chain;
  for (int i = 0; i < 6; ++i) chain += "pasta" + std::string(50, 'x') + std::to_string(i) + "/";
  ASSERT_GT(dir.at("fundo/" + chain).size(), 300u);
  const auto deep = any_length(dir.at("fundo/" + chain));
  std::filesystem::create_directories(deep);
  std::ofstream(deep / "fundo.prw", std::ios::binary) << "User Function Fundo()\nEndIf\nReturn\n";
  dir.write("fundo/raso.prw", "User Function Raso()\nReturn\n");

  CliRun search = zentrio_in(dir, {"search", "fundo", "Function"});
  EXPECT_EQ(search.out, chain + "fundo.prw:1:6: User Function Fundo()\nraso.prw:1:6: User Function Raso()\n"
                        "2 ocorrência(s) em 2 arquivo(s) de 2 lido(s)\n");
  CliRun lint = zentrio_in(dir, {"lint", "fundo"});
  EXPECT_EQ(lint.out, "fundo" + sep + chain + "fundo.prw:2:1: erro: EndIf sem bloco aberto.\n"
                      "2 fonte(s), 1 com problema: 1 erro(s), 0 aviso(s), 0 dica(s) (--hints mostra)\n");
  CliRun symbols = zentrio_in(dir, {"symbols", "fundo"});
  EXPECT_EQ(symbols.err.rfind("2 fonte(s) indexado(s), 2 símbolo(s) em ", 0), 0u) << symbols.err;
  EXPECT_NE(symbols.out.find(chain + "fundo.prw:1  "), std::string::npos) << symbols.out;
  std::error_code ec;
  std::filesystem::remove_all(any_length(dir.at("fundo")), ec);
}

TEST(Program, DeclaresItselfAwareOfLongPaths) {
  if (!test_support::on_windows) GTEST_SKIP() << "only Windows programs carry a manifest";
  const auto manifest = test_support::program_manifest(ZENTRIO_BIN_PATH);
  ASSERT_TRUE(manifest.has_value()) << "no manifest in " << ZENTRIO_BIN_PATH;
  EXPECT_NE(manifest->find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>"),
            std::string::npos)
      << *manifest;
}

TEST_F(Workspace, DriveLettersAndBackslashesOnWindows) {
  if (!test_support::on_windows) GTEST_SKIP() << "a backslash is a character of a name on POSIX, and drives are Windows'";
  // The temporary folder's path starts with a drive letter and has backslashes.
  ASSERT_EQ(dir.str().substr(1, 2), ":\\");
  CliRun backslashes = zentrio_in(dir, {"lint", "co\\Relatórios"});
  EXPECT_EQ(backslashes.out, "co\\Relatórios\\ação.prw:2:1: erro: EndIf sem bloco aberto.\n"
                             "2 fonte(s), 1 com problema: 1 erro(s), 0 aviso(s), 0 dica(s) (--hints mostra)\n");
  // Forward slashes after a drive letter name the same folder.
  std::string forward = dir.at("co");
  for (char& c : forward) c = c == '\\' ? '/' : c;
  CliRun search = cli_test::zentrio({"search", forward, "função"});
  EXPECT_EQ(search.out, "Relatórios/ação.prw:1:15: User Function função()\n"
                        "1 ocorrência(s) em 1 arquivo(s) de 3 lido(s)\n");
  // A trailing backslash ends the folder: nothing more is put between it and the name.
  CliRun trailing = cli_test::zentrio({"lint", dir.at("co\\Relatórios") + "\\"});
  EXPECT_EQ(trailing.out.rfind(dir.at("co\\Relatórios") + "\\ação.prw:2:1: ", 0), 0u) << trailing.out;
  CliRun format = zentrio_in(dir, {"format", "co\\Relatórios\\ação.prw"});
  EXPECT_EQ(format.status, 0) << format.err;
  EXPECT_EQ(format.out, "User Function função()\nEndIf\nReturn\n");
  // A bare drive is its current folder (here the one zentrio runs in), for lint as for search,
  // and names are joined to it as Windows joins them: "C:" and "a.prw" give "C:a.prw".
  const std::string drive = dir.str().substr(0, 2);
  CliRun lint_drive = cli_test::zentrio({"lint", drive}, {{}, dir.at("co")});
  EXPECT_EQ(lint_drive.status, 0) << lint_drive.err;
  EXPECT_EQ(lint_drive.out, drive + "Relatórios/ação.prw:2:1: erro: EndIf sem bloco aberto.\n"
                            "3 fonte(s), 1 com problema: 1 erro(s), 0 aviso(s), 0 dica(s) (--hints mostra)\n");
  CliRun search_drive = cli_test::zentrio({"search", drive, "função"}, {{}, dir.at("co")});
  EXPECT_EQ(search_drive.out, "Relatórios/ação.prw:1:15: User Function função()\n"
                              "1 ocorrência(s) em 1 arquivo(s) de 3 lido(s)\n");
  // The TLPP test of a path sees its last name past a backslash: Try is a TLPP word.
  dir.write("co/Relatórios/t.tlpp", "Try\n");
  CliRun tokens = zentrio_in(dir, {"tokens", "co\\Relatórios\\t.tlpp"});
  EXPECT_NE(tokens.out.find("\"kind\": \"keyword\",\n    \"text\": \"Try\""), std::string::npos) << tokens.out;
}

}  // namespace
