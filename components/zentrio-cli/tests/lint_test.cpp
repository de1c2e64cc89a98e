// Command-line tests of lint and outline, and of the workspace file list they start from, on
// real files, folders and git repositories made in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "testing/system.hpp"
#include "testing/git.hpp"
#include "sources.hpp"

namespace {

using CliRun = cli_test::Run;
using cli_test::TempDir;
using cli_test::zentrio;
using Names = std::vector<std::string>;

const std::string summary_tail = " dica(s) (--hints mostra)\n";

std::string summary(int sources, int problems, int errors, int warnings, int hints) {
  return std::to_string(sources) + " fonte(s), " + std::to_string(problems) + " com problema: " +
         std::to_string(errors) + " erro(s), " + std::to_string(warnings) + " aviso(s), " +
         std::to_string(hints) + summary_tail;
}

// A repository with tracked, untracked, ignored and deleted files, in a src/ sub-folder too.
void make_repository(const TempDir& dir) {
  dir.write(".gitignore", "ignorado.prw\n");
  dir.write("a.prw", "User Function A()\nReturn\n");
  dir.write("src/b.tlpp", "Function B()\nTry\nReturn\n");
  dir.write("src/notas.txt", "x\n");
  dir.write("apagado.prw", "If x\n");
  dir.write(".oculto/c.prw", "EndIf\n");
  test_support::git(dir.path(), {"init", "-q"});
  test_support::git(dir.path(), {"add", "."});
  test_support::git(dir.path(), {"commit", "-q", "-m", "inicio"});
  std::filesystem::remove(dir.at("apagado.prw"));
  dir.write("novo.prw", "EndIf\n");
  dir.write("ignorado.prw", "EndIf\n");
}

TEST(LintCommand, SingleFileFindingsAndSummary) {
  TempDir dir;
  std::string path = dir.write("a.prw", "User Function A()\nIf x\nc := 'aberta\nReturn\n/* fim");
  CliRun run = zentrio({"lint", path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, path + ":2:1: erro: If aberto aqui não foi fechado (falta EndIf).\n" + path +
                         ":5:1: aviso: Comentário /* sem */ — vai até o fim do arquivo.\n" +
                         summary(1, 1, 1, 1, 1));

  CliRun with_hints = zentrio({"lint", path, "outro", "--hints"});  // a flag anywhere counts
  EXPECT_EQ(with_hints.out,
            path + ":2:1: erro: If aberto aqui não foi fechado (falta EndIf).\n" + path +
                ":3:6: dica: String sem ' de fechamento: o compilador fecha no fim da linha.\n" +
                path + ":5:1: aviso: Comentário /* sem */ — vai até o fim do arquivo.\n" +
                summary(1, 1, 1, 1, 1));
}

TEST(LintCommand, HintsAloneMakeNoProblem) {
  TempDir dir;
  std::string path = dir.write("h.prw", "c := 'a\nd := \"b\n");
  EXPECT_EQ(zentrio({"lint", path}).out, summary(1, 0, 0, 0, 2));
  CliRun run = zentrio({"lint", path, "--hints"});
  EXPECT_EQ(run.out,
            path + ":1:6: dica: String sem ' de fechamento: o compilador fecha no fim da linha.\n" +
                path + ":2:6: dica: String sem \" de fechamento: o compilador fecha no fim da linha.\n" +
                summary(1, 0, 0, 0, 2));
}

TEST(LintCommand, HintsFlagInFirstPlaceIsAlsoTheTarget) {
  TempDir dir;
  CliRun missing = zentrio({"lint", "--hints", dir.at("a.prw")}, {.env = {}, .cwd = dir.str()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "erro: --hints: io: " + test_support::missing_file_text() + "\n");
  dir.write("--hints", "c := 'a\n");
  CliRun run = zentrio({"lint", "--hints"}, {.env = {}, .cwd = dir.str()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "--hints:1:6: dica: String sem ' de fechamento: o compilador fecha no fim da linha.\n" +
                summary(1, 0, 0, 0, 1));
}

TEST(LintCommand, TlppModeOnlyForLowerCaseTlppExtension) {
  // Try is a keyword only in TLPP mode; only a keyword ends a statement continued by a
  // line-end ";", so only there does Try open a block of its own.
  TempDir dir;
  const std::string text = "x := 1 ;\nTry\nReturn\n";
  std::string tlpp = dir.write("x.tlpp", text);
  EXPECT_EQ(zentrio({"lint", tlpp}).out,
            tlpp + ":2:1: erro: Try aberto aqui não foi fechado (falta EndTry).\n" +
                summary(1, 1, 1, 0, 0));
  EXPECT_EQ(zentrio({"lint", dir.write("y.TLPP", text)}).out, summary(1, 0, 0, 0, 0));
  EXPECT_EQ(zentrio({"lint", dir.write("z.prw", text)}).out, summary(1, 0, 0, 0, 0));
}

TEST(LintCommand, Failures) {
  CliRun usage = zentrio({"lint"});
  EXPECT_EQ(usage.status, 1);
  EXPECT_EQ(usage.out, "");
  EXPECT_EQ(usage.err, "erro: uso: lint <arquivo|pasta>\n");

  TempDir dir;
  std::string missing = dir.at("falta.prw");
  CliRun run = zentrio({"lint", missing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "erro: " + missing + ": io: " + test_support::missing_file_text() + "\n");
}

TEST(LintCommand, FolderOutsideGitUsesTheWalk) {
  TempDir dir;
  dir.write("a.prw", "EndIf\n");
  dir.write("sub/b.TLPP", "x := 1\n");
  dir.write("sub/c.txt", "EndIf\n");
  dir.write(".oculto.prw", "EndIf\n");
  dir.write("node_modules/d.prw", "EndIf\n");
  std::string folder = dir.str() + "/";
  CliRun run = zentrio({"lint", folder});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, folder + "a.prw:1:1: erro: EndIf sem bloco aberto.\n" + summary(2, 1, 1, 0, 0));

  TempDir empty;
  EXPECT_EQ(zentrio({"lint", empty.str()}).out, summary(0, 0, 0, 0, 0));
}

TEST(LintCommand, FolderInsideGitUsesGitsListing) {
  ZENTRIO_REQUIRE_GIT();
  TempDir dir;
  make_repository(dir);
  // git lists hidden files too; the deleted apagado.prw counts and prints nothing; the ignored
  // file is left out.
  CliRun run = zentrio({"lint", dir.str()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, dir.str() + "/.oculto/c.prw:1:1: erro: EndIf sem bloco aberto.\n" +
                         dir.str() + "/novo.prw:1:1: erro: EndIf sem bloco aberto.\n" +
                         dir.str() + "/src/b.tlpp:2:1: erro: Try aberto aqui não foi fechado (falta EndTry).\n" +
                         summary(5, 3, 3, 0, 0));

  // A sub-folder: names relative to it.
  CliRun sub = zentrio({"lint", dir.at("src")});
  EXPECT_EQ(sub.out, dir.at("src") + "/b.tlpp:2:1: erro: Try aberto aqui não foi fechado (falta EndTry).\n" +
                         summary(1, 1, 1, 0, 0));

  // Without git on the search path the folder is walked: the ignored file shows, the deleted
  // one is gone, hidden folders stay out.
  CliRun walked = zentrio({"lint", dir.str()}, {.env = {{"PATH", ""}}, .cwd = ""});
  EXPECT_EQ(walked.out, dir.str() + "/ignorado.prw:1:1: erro: EndIf sem bloco aberto.\n" +
                            dir.str() + "/novo.prw:1:1: erro: EndIf sem bloco aberto.\n" +
                            dir.str() + "/src/b.tlpp:2:1: erro: Try aberto aqui não foi fechado (falta EndTry).\n" +
                            summary(4, 3, 3, 0, 0));
}

TEST(LintCommand, HostileFilesFinish) {
  TempDir dir;
  std::string nested;
  for (int i = 0; i < 10000; ++i) nested += "If x\n";
  dir.write("nested.prw", nested);
  static constexpr char junk[] = "\0\xFF\xFE\x80 x := '\xC3\n/* \0";
  dir.write("junk.prw", std::string(junk, sizeof junk - 1));
  dir.write("long.prw", std::string(8 << 20, 'a') + " := " + std::string(1 << 20, '(') + "'");
  // A link back to the folder (links need a privilege on Windows).
  if (!test_support::on_windows) std::filesystem::create_directory_symlink(dir.path(), dir.path() / "laco");
  CliRun run = zentrio({"lint", dir.str()});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(summary(3, 2, 10000, 1, 2)), std::string::npos) << run.out.substr(run.out.size() - 200);
}

// `zentrio lint target` under a time and memory limit: a read that blocks or never ends fails
// the test instead of hanging it or filling the machine's memory.
CliRun lint_bounded(const std::string& target) { return cli_test::zentrio_bounded({"lint", target}); }

TEST(LintCommand, FolderReadsOnlyPlainFiles) {
  ZENTRIO_REQUIRE_GIT();
  if (test_support::on_windows) GTEST_SKIP() << "runs the program through sh, timeout and ulimit, which a Windows build under wine does not have";
  TempDir dir;
  dir.write("a.prw", "EndIf\n");
  ASSERT_TRUE(test_support::make_fifo(dir.at("b.prw")));
  std::filesystem::create_symlink("b.prw", dir.path() / "p.prw");
  std::filesystem::create_symlink("/dev/zero", dir.path() / "z.prw");
  std::filesystem::create_symlink("/dev/tty", dir.path() / "t.prw");
  const std::string finding = dir.str() + "/a.prw:1:1: erro: EndIf sem bloco aberto.\n";

  // The walk lists the pipe (and no link); each skipped name still counts as a source.
  CliRun walked = lint_bounded(dir.str());
  EXPECT_EQ(walked.status, 0) << walked.err;
  EXPECT_EQ(walked.out, finding + summary(2, 1, 1, 0, 0));

  // git lists the links (and not the pipe).
  test_support::git(dir.path(), {"init", "-q"});
  test_support::git(dir.path(), {"add", "."});
  test_support::git(dir.path(), {"commit", "-q", "-m", "inicio"});
  CliRun listed = lint_bounded(dir.str());
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, finding + summary(4, 1, 1, 0, 0));
}

TEST(LintCommand, SingleTargetIsReadWhateverItIs) {
  if (test_support::on_windows) GTEST_SKIP() << "runs the program through sh, timeout and ulimit, which a Windows build under wine does not have";
  TempDir dir;
  // A pipe the user names is read to its end, as the other commands read their file.
  const std::string pipe = dir.at("b.prw");
  ASSERT_TRUE(test_support::make_fifo(pipe));
  CliRun fed = cli_test::run_program(
      "sh", {"-c", "timeout 20 sh -c 'printf \"If x\\n\" > \"$0\"' \"$1\" 2>/dev/null & exec timeout 20 \"$0\" lint \"$1\"",
             ZENTRIO_BIN_FOR_TESTS, pipe});
  EXPECT_EQ(fed.status, 0) << fed.err;
  // The same findings as the same text in a plain file gives.
  const std::string plain = dir.write("a.prw", "If x\n");
  std::string want = lint_bounded(plain).out;
  ASSERT_NE(want.find(plain + ":1:"), std::string::npos) << want;
  want.replace(want.find(plain), plain.size(), pipe);
  EXPECT_EQ(fed.out, want);
  std::filesystem::remove(plain);

  // In a folder, the large sparse source that a single target would read is skipped.
  std::string huge = dir.write("grande.prw", "EndIf\n");
  std::filesystem::resize_file(huge, (std::uintmax_t{16} << 20) + 1);
  std::filesystem::remove(pipe);
  EXPECT_EQ(lint_bounded(dir.str()).out, summary(1, 0, 0, 0, 0));
}

TEST(LintCommand, ManySourcesPrintInListOrder) {
  if (test_support::on_windows) GTEST_SKIP() << "runs the program through sh, timeout and ulimit, which a Windows build under wine does not have";
  // Enough sources to be linted on several threads, of unequal sizes so that they end out of
  // order, and with a pipe among them.
  TempDir dir;
  std::string want;
  for (int i = 0; i < 300; ++i) {
    std::string name = "m" + std::to_string(i % 7) + "/f" + std::to_string(1000 + i) + ".prw";
    if (i == 150) {
      std::filesystem::create_directories(dir.path() / "m3");
      ASSERT_TRUE(test_support::make_fifo(dir.at("m3/f1150.prw")));
      continue;
    }
    std::string text(i % 50 == 0 ? (2u << 20) : 10u * static_cast<unsigned>(i), '\n');
    text += "EndIf\nWhile x\n";
    dir.write(name, text);
  }
  for (int m = 0; m < 7; ++m) {
    for (int i = m; i < 300; i += 7) {
      if (i == 150) continue;
      std::size_t line = (i % 50 == 0 ? (2u << 20) : 10u * static_cast<unsigned>(i)) + 1;
      std::string path = dir.str() + "/m" + std::to_string(m) + "/f" + std::to_string(1000 + i) + ".prw";
      want += path + ":" + std::to_string(line) + ":1: erro: EndIf sem bloco aberto.\n";
      want += path + ":" + std::to_string(line + 1) + ":1: erro: While aberto aqui não foi fechado (falta EndDo).\n";
    }
  }
  CliRun run = lint_bounded(dir.str());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, want + summary(300, 299, 598, 0, 0));
}

TEST(WindowEnds, ConsecutiveSourcesUpToTheLimit) {
  struct Case {
    std::string name;
    std::vector<std::uintmax_t> sizes;
    std::vector<std::size_t> want;
  };
  const Case cases[] = {
      {"none", {}, {}},
      {"one", {5}, {1}},
      {"all fit", {3, 3, 4}, {3}},
      {"cut before the one that does not fit", {6, 4, 1, 9, 10, 0, 0}, {2, 4, 7}},
      {"a larger source alone", {2, 25, 3}, {1, 2, 3}},
      {"skipped sources weigh nothing", {10, 0, 0, 0}, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zentrio_cli::window_ends(c.sizes, 10), c.want);
  }
}

TEST(CollectSources, GitListingAndWalk) {
  ZENTRIO_REQUIRE_GIT();
  TempDir repo;
  make_repository(repo);
  EXPECT_EQ(zentrio_cli::collect_sources(repo.str()).value(),
            (Names{".gitignore", ".oculto/c.prw", "a.prw", "apagado.prw", "novo.prw", "src/b.tlpp",
                   "src/notas.txt"}));
  EXPECT_EQ(zentrio_cli::collect_sources(repo.at("src")).value(), (Names{"b.tlpp", "notas.txt"}));

  TempDir plain;
  plain.write("z.prw", "");
  plain.write("a/.env", "");
  plain.write("vendor/v.prw", "");
  plain.write("a/b.prw", "");
  EXPECT_EQ(zentrio_cli::collect_sources(plain.str()).value(), (Names{"a/b.prw", "z.prw"}));
  EXPECT_EQ(zentrio_cli::collect_sources(plain.at("vendor")).value(), (Names{"v.prw"}));
}

// A list that cannot be made is an error naming the folder, never an empty list; a folder
// that holds nothing is an empty list.
TEST(CollectSources, FailedListingsAreErrors) {
  ZENTRIO_REQUIRE_GIT();
  TempDir dir;
  dir.write("plain/a.prw", "");
  dir.write("empty/.oculto", "");
  TempDir repo;
  make_repository(repo);
  cli_test::make_damaged_repository(dir.at("broken"));
  struct Case {
    std::string name, folder, want;
  };
  const Case cases[] = {
      {"missing", dir.at("nao-existe"), dir.at("nao-existe") + ": io: No such file or directory"},
      {"a file", dir.at("plain/a.prw"), dir.at("plain/a.prw") + ": io: Not a directory"},
      {"missing in a repository", repo.at("nao-existe"), repo.at("nao-existe") + ": io: No such file or directory"},
      {"damaged index", dir.at("broken"), dir.at("broken") + ": " + std::string(cli_test::damaged_index_error)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto names = zentrio_cli::collect_sources(c.folder);
    ASSERT_FALSE(names.has_value());
    EXPECT_EQ(names.error(), c.want);
  }
  EXPECT_EQ(zentrio_cli::collect_sources(dir.at("empty")).value(), Names{});
}

TEST(CollectSources, WithoutGitARepositoryIsWalked) {
  ZENTRIO_REQUIRE_GIT();
  TempDir repo;
  make_repository(repo);
  const std::optional<std::string> saved = test_support::get_env("PATH");
  test_support::set_env("PATH", "");
  Names names = zentrio_cli::collect_sources(repo.str()).value();
  test_support::set_env("PATH", saved);
  EXPECT_EQ(names, (Names{"a.prw", "ignorado.prw", "novo.prw", "src/b.tlpp", "src/notas.txt"}));
}

TEST(CollectLintSources, KeepsSourcesAndJoinsThem) {
  // The platform's separator goes between the folder and the name; the "/" inside the name
  // stays (on Windows fontes\d/e.th).
  const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
  EXPECT_EQ(zentrio_cli::collect_lint_sources({"a.prw", "b.txt", "c.TLPP", "d/e.th"}, "fontes"),
            (Names{"fontes" + sep + "a.prw", "fontes" + sep + "c.TLPP", "fontes" + sep + "d/e.th"}));
  EXPECT_EQ(zentrio_cli::collect_lint_sources({"a.prw"}, "fontes/"), (Names{"fontes/a.prw"}));
  EXPECT_EQ(zentrio_cli::collect_lint_sources({"a.prw"}, "fontes" + sep), (Names{"fontes" + sep + "a.prw"}));
  EXPECT_TRUE(zentrio_cli::collect_lint_sources({"x.json", "Makefile"}, "f").empty());
}

TEST(OutlineCommand, PrintsOneLinePerDeclaration) {
  TempDir dir;
  std::string path = dir.write(
      "a.prw",
      "#include 'totvs.ch'\n\n\n\n\n\n\n\n\n\n\nFunction Soma(nA, nB)\nReturn nA + nB\n"
      "CLASS Pessoa FROM Base\nMETHOD New(cNome) CLASS Pessoa\n");
  CliRun run = zentrio({"outline", path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "   12:10 função Soma(nA, nB)\n"
            "   14:7 classe Pessoa()\n"
            "   15:8 método New(cNome)\n"
            "   15:25 classe Pessoa()\n");

  std::string tlpp = dir.write("n.tlpp", "namespace minha.app\n");
  EXPECT_EQ(zentrio({"outline", tlpp}).out, "    1:11 declaração minha()\n");
  std::string prw = dir.write("n.prw", "namespace minha.app\n");
  EXPECT_EQ(zentrio({"outline", prw}).out, "(nenhuma declaração encontrada)\n");

  std::string far = dir.write("far.prw", std::string(123455, '\n') + "Function Longe()\n");
  EXPECT_EQ(zentrio({"outline", far}).out, "123456:10 função Longe()\n");
}

TEST(OutlineCommand, Failures) {
  CliRun usage = zentrio({"outline"});
  EXPECT_EQ(usage.status, 1);
  EXPECT_EQ(usage.err, "erro: uso: outline <arquivo>\n");
  TempDir dir;
  CliRun missing = zentrio({"outline", dir.at("x.prw")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "erro: " + dir.at("x.prw") + ": io: " + test_support::missing_file_text() + "\n");
}

}  // namespace
