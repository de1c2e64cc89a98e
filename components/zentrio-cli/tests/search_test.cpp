// Command-line tests of search, symbols and skills on real folders and git repositories made
// in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli_support.hpp"
#include "files/files.hpp"
#include "process/process.hpp"
#include "testing/git.hpp"
#include "testing/system.hpp"
#include "search.hpp"

namespace {

using cli_test::Run;
using cli_test::TempDir;
using cli_test::zentrio;

const std::string search_usage =
    "erro: uso: search <pasta> <texto> [--regex] [--word] [--case] [--include g] [--exclude g]\n";

// The symbols count line without its duration, which cannot be known in advance.
std::string count_line(const std::string& err) {
  // The micro sign is two bytes in UTF-8. It works here as a sequence inside an alternative; in a
  // bracket class std::regex would take its bytes one by one.
  static const std::regex duration(" em [0-9]+(\\.[0-9]+)?(s|ms|\u00B5s|ns)\n$");
  // Checked before replacing, since regex_replace returns its input unchanged when nothing
  // matches, and the caller's comparison would then fail without showing that the duration was at
  // fault.
  EXPECT_TRUE(std::regex_search(err, duration)) << err;
  return std::regex_replace(err, duration, " em T\n");
}

// The unit is the largest of s, ms, µs and ns that gives at least 1, and trailing zeros of the
// fraction are dropped. Nothing goes above seconds: 61'000'000'000 is "61s", not a minute and a
// second.
TEST(DurationText, Units) {
  using std::chrono::nanoseconds;
  struct Case {
    long long ns;
    std::string_view want;
  };
  // The values sit at the edges of the units. 999'999 must stay "999.999µs" and not round up to
  // 1ms, 1'050'000 keeps the inner zero in "1.05ms", and 1'000'000'001 keeps all nine decimals.
  const Case cases[] = {
      {1'500'000'000, "1.5s"},  {2'000'000'000, "2s"},      {12'500'000, "12.5ms"}, {850, "850ns"},
      {0, "0ns"},               {1'000, "1\u00B5s"},        {1'234, "1.234\u00B5s"}, {1'000'000'001, "1.000000001s"},
      {61'000'000'000, "61s"},  {999'999, "999.999\u00B5s"}, {1'050'000, "1.05ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(zentrio_cli::duration_text(nanoseconds(c.ns)), c.want);
  }
}

// Three refusals with different messages: the text is absent, the text is given but empty, and the
// expression does not compile. Each exits with 1; the absent text and the bad expression are also
// checked to print nothing on standard output.
TEST(SearchCommand, UsageAndEngineErrors) {
  TempDir dir;
  cli_test::Run only_folder = zentrio({"search", dir.str()});
  EXPECT_EQ(only_folder.status, 1);
  EXPECT_EQ(only_folder.out, "");
  EXPECT_EQ(only_folder.err, search_usage);

  // An empty argument still counts as given, so this gets its own message and not the usage line.
  cli_test::Run empty = zentrio({"search", dir.str(), ""});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "erro: busca vazia\n");

  // The offset counts from zero into the pattern: "(a" has two characters, so the missing
  // parenthesis is noticed at its end, offset 2.
  cli_test::Run bad = zentrio({"search", dir.str(), "(a", "--regex"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "erro: expressão regular inválida: missing closing parenthesis at offset 2\n");
}

TEST(SearchCommand, MatchLinesAndSummaryOutsideGit) {
  TempDir dir;
  dir.write("src/a.prw", "User Function A()\n\tcNome := \"Foo\"\nReturn foo\n");
  dir.write("src/b.tlpp", "// nada aqui\n");
  dir.write("notas.txt", "FOO e foobar\r\n");
  dir.write(".oculto/c.prw", "foo\n");
  dir.write("node_modules/d.prw", "foo\n");
  cli_test::Run run = zentrio({"search", dir.str(), "foo"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "notas.txt:1:1: FOO e foobar\n"
            "notas.txt:1:7: FOO e foobar\n"
            "src/a.prw:2:12: cNome := \"Foo\"\n"
            "src/a.prw:3:8: Return foo\n"
            "4 ocorrência(s) em 2 arquivo(s) de 3 lido(s)\n");

  cli_test::Run word = zentrio({"search", dir.str(), "foo", "--word", "--case"});
  EXPECT_EQ(word.out, "src/a.prw:3:8: Return foo\n1 ocorrência(s) em 1 arquivo(s) de 3 lido(s)\n");

  cli_test::Run regex = zentrio({"search", dir.str(), "f.o\\b", "--regex", "--include", "*.prw"});
  EXPECT_EQ(regex.out,
            "src/a.prw:2:12: cNome := \"Foo\"\nsrc/a.prw:3:8: Return foo\n"
            "2 ocorrência(s) em 1 arquivo(s) de 1 lido(s)\n");

  cli_test::Run none = zentrio({"search", dir.str(), "inexistente"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "0 ocorrência(s) em 0 arquivo(s) de 3 lido(s)\n");

}

// Switches are looked up among all the arguments while folder and text are taken by position, so
// one argument can serve both ways. The folder is really called "--case" to show it.
TEST(SearchCommand, OptionsCountWhereverTheyStand) {
  TempDir dir;
  dir.write("--case/a.prw", "Foo foo\n");
  dir.write("--case/test/b.prw", "foo\n");
  dir.write("--case/c.txt", "foo\n");
  // "--case" in the folder's place is the folder and the switch at once.
  cli_test::Run run = zentrio({"search", "--case", "foo"}, {.env = {}, .cwd = dir.str()});
  // The switch is on: Foo at column 1 is left out and only the foo at column 5 counts.
  EXPECT_EQ(run.out,
            "a.prw:1:5: Foo foo\nc.txt:1:1: foo\ntest/b.prw:1:1: foo\n"
            "3 ocorrência(s) em 3 arquivo(s) de 3 lido(s)\n");

  // The full path is no longer equal to "--case", so the searches below ignore case and a.prw
  // gives two matches, four in all.
  const std::string folder = dir.at("--case");
  // "--include" last searches everything; the first of two counts.
  const std::string everything = zentrio({"search", folder, "foo"}).out;
  EXPECT_TRUE(everything.ends_with("4 ocorrência(s) em 3 arquivo(s) de 3 lido(s)\n")) << everything;
  // With no value after it the option is dropped, and the output must be the same as without it.
  EXPECT_EQ(zentrio({"search", folder, "foo", "--include"}).out, everything);
  EXPECT_EQ(zentrio({"search", folder, "foo", "--include", "*.txt", "--include", "*.prw"}).out,
            "c.txt:1:1: foo\n1 ocorrência(s) em 1 arquivo(s) de 1 lido(s)\n");
  // The list is split at commas. "test" names a folder and removes what is below it, "*.txt"
  // removes c.txt, and a.prw alone is read.
  EXPECT_EQ(zentrio({"search", folder, "foo", "--exclude", "test,*.txt"}).out,
            "a.prw:1:1: Foo foo\na.prw:1:5: Foo foo\n2 ocorrência(s) em 1 arquivo(s) de 1 lido(s)\n");
  // "--include --regex": the glob list is "--regex" (no file matches it) and the switch is on.
  EXPECT_EQ(zentrio({"search", folder, "f.o", "--include", "--regex"}).out,
            "0 ocorrência(s) em 0 arquivo(s) de 0 lido(s)\n");
}

TEST(SearchCommand, LimitAcrossFiles) {
  TempDir dir;
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += "x\n";
  dir.write("a.prw", lines);
  dir.write("b.prw", lines);
  cli_test::Run run = zentrio({"search", dir.str(), "x"});
  EXPECT_EQ(run.status, 0);
  std::size_t match_lines = 0;
  for (char c : run.out) match_lines += c == '\n' ? 1 : 0;
  // 5000 match lines and the summary.
  EXPECT_EQ(match_lines, 5001u);
  EXPECT_TRUE(run.out.ends_with("b.prw:2000:1: x\n5000 ocorrência(s) em 2 arquivo(s) de 2 lido(s) (parou no limite)\n"))
      << run.out.substr(run.out.size() - 200);
}

// Inside a repository git decides what is searched, not the rules of the folder walk: a tracked
// node_modules file is found, and so is the hidden .gitignore, while the ignored file is not.
TEST(SearchCommand, InsideGitUsesGitsListing) {
  ZENTRIO_REQUIRE_GIT();
  TempDir dir;
  dir.write(".gitignore", "ignorado.prw\n");
  dir.write("src/a.prw", "alvo\n");
  dir.write("ignorado.prw", "alvo\n");
  dir.write("node_modules/m.prw", "alvo\n");
  test_support::git(dir.path(), {"init", "-q"});
  test_support::git(dir.path(), {"add", "."});
  test_support::git(dir.path(), {"commit", "-q", "-m", "inicio"});
  // Written after the commit, so git knows it only as an untracked file; it must be found all the
  // same.
  dir.write("novo.prw", "alvo\n");
  cli_test::Run run = zentrio({"search", dir.str(), "alvo"});
  // The four files read are .gitignore, which has no match, and the three printed.
  EXPECT_EQ(run.out,
            "node_modules/m.prw:1:1: alvo\nnovo.prw:1:1: alvo\nsrc/a.prw:1:1: alvo\n"
            "3 ocorrência(s) em 3 arquivo(s) de 4 lido(s)\n");
  // From a folder inside the repository, paths are relative to that folder and files outside it
  // are not read.
  cli_test::Run sub = zentrio({"search", dir.at("src"), "alvo"});
  EXPECT_EQ(sub.out, "a.prw:1:1: alvo\n1 ocorrência(s) em 1 arquivo(s) de 1 lido(s)\n");
}

// Tracked files are searched while git lists the untracked ones; the output is that of the
// whole list in byte order, with the limit counted across both.
TEST(SearchCommand, TrackedAndUntrackedFilesInOneOrderUnderTheLimit) {
  ZENTRIO_REQUIRE_GIT();
  TempDir dir;
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += "x\n";
  dir.write(".gitignore", "*.log\n");
  dir.write("a.prw", lines);
  dir.write("c.prw", lines);
  dir.write("sub/f.prw", "x\n");
  test_support::git(dir.path(), {"init", "-q"});
  test_support::git(dir.path(), {"add", "."});
  test_support::git(dir.path(), {"commit", "-q", "-m", "inicio"});
  dir.write("b.prw", lines);        // untracked, between two tracked files
  dir.write("d.prw", lines);        // untracked, after the cut
  dir.write("sub/e.prw", "x\n");   // untracked, before a tracked file of its folder
  dir.write("e.log", lines);        // ignored

  cli_test::Run run = zentrio({"search", dir.str(), "x"});
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> files;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) {
    std::string file = line.substr(0, line.find(':'));
    // Only neighbouring repeats are merged, so a file whose matches were split by another file's
    // would appear twice and fail the comparison.
    if (files.empty() || files.back() != file) files.push_back(file);
  }
  // The summary has no colon, so find gives npos and substr keeps the whole line as the last
  // entry. Its seven files are .gitignore, a to d and the two in sub: files after the cut are
  // still counted.
  EXPECT_EQ(files, (std::vector<std::string>{"a.prw", "b.prw", "c.prw", "5000 ocorrência(s) em 3 arquivo(s) de 7 lido(s) (parou no limite)"}));
  EXPECT_TRUE(run.out.ends_with("c.prw:1000:1: x\n5000 ocorrência(s) em 3 arquivo(s) de 7 lido(s) (parou no limite)\n"))
      << run.out.substr(run.out.size() - 200);

  // With the .prw files excluded, .gitignore is the one file left, and its only line is not a lone
  // x.
  cli_test::Run few = zentrio({"search", dir.str(), "^x$", "--regex", "--exclude", "*.prw"});
  EXPECT_EQ(few.out, "0 ocorrência(s) em 0 arquivo(s) de 1 lido(s)\n");  // e.log is ignored
  // The untracked e.prw must come before the tracked f.prw, though the two come from different
  // listings.
  cli_test::Run sub = zentrio({"search", dir.str(), "x", "--include", "sub/*"});
  EXPECT_EQ(sub.out, "sub/e.prw:1:1: x\nsub/f.prw:1:1: x\n2 ocorrência(s) em 2 arquivo(s) de 2 lido(s)\n");
}

// git's listing of many tracked files comes in several reads, names cut between them, and an
// unmerged file is listed once per stage: inside git the search gives, line for line, what
// the folder walk gives outside it, under the limit and beyond it ("a").
TEST(SearchCommand, TrackedFilesListedInPiecesAndUnmergedOnce) {
  ZENTRIO_REQUIRE_GIT();
  TempDir dir;
  // The same line is changed on both branches after this commit, which is what makes the merge
  // conflict.
  dir.write("conflito.prw", "base\n");
  test_support::git(dir.path(), {"init", "-q"});
  test_support::git(dir.path(), {"add", "."});
  test_support::git(dir.path(), {"commit", "-q", "-m", "inicio"});
  test_support::git(dir.path(), {"checkout", "-q", "-b", "outro"});
  dir.write("conflito.prw", "alvo do outro\n");
  test_support::git(dir.path(), {"commit", "-q", "-am", "outro"});
  test_support::git(dir.path(), {"checkout", "-q", "main"});
  dir.write("conflito.prw", "alvo do main\n");
  test_support::git(dir.path(), {"commit", "-q", "-am", "main"});
  // Names of about 80 bytes: 3 000 of them are more than git writes in one go.
  const std::string folder = "fontes/" + std::string(60, 'p') + "/";
  for (int i = 0; i < 3000; ++i) {
    // The zero-padded number keeps byte order equal to numeric order. Each file gives two matches
    // of "a" (two in "nada", or one in each "alvo" line), so 3000 files give 6000 and pass the
    // limit, while "alvo" is found in only 429 of them and stays well below it.
    char name[32];
    std::snprintf(name, sizeof name, "rotina%04d.prw", i);
    dir.write(folder + name, i % 7 == 0 ? "alvo\nalvo\n" : "nada\n");
  }
  test_support::git(dir.path(), {"add", "fontes"});
  test_support::git(dir.path(), {"commit", "-q", "-m", "fontes"});
  // The merge stops on the conflict (status 1): conflito.prw holds stages 1, 2 and 3.
  auto merge = process::run({"git",
                             {"-C", dir.str(), "-c", "user.name=Ana", "-c", "user.email=ana@example.com", "merge",
                              "-q", "outro"},
                             {{"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_CONFIG_GLOBAL", "/dev/null"}},
                             ""});
  ASSERT_TRUE(merge.has_value());
  // Status 1 is the conflict. This and the listing below check the setup: without the three stages
  // the test would pass without trying the repeated name.
  ASSERT_EQ(merge->exit_code, 1) << merge->out << merge->err;
  ASSERT_EQ(test_support::git(dir.path(), {"ls-files", "--cached", "conflito.prw"}),
            "conflito.prw\nconflito.prw\nconflito.prw\n");

  for (const std::string& text : {std::string("alvo"), std::string("a")}) {
    SCOPED_TRACE(text);
    cli_test::Run inside = zentrio({"search", dir.str(), text});
    // With an empty PATH no git is found and the folder is walked. The tree has no ignore file and
    // no skipped folder, so both ways must see the same files.
    cli_test::Run walked = zentrio({"search", dir.str(), text}, {.env = {{"PATH", ""}}, .cwd = ""});
    EXPECT_EQ(inside.status, 0) << inside.err;
    // Compared inside EXPECT_TRUE so that a failure prints the last 200 bytes and not two outputs
    // of thousands of lines.
    EXPECT_TRUE(inside.out == walked.out) << inside.out.substr(inside.out.size() - std::min<std::size_t>(inside.out.size(), 200));
    // 3000 sources and conflito.prw once; counting it per stage would give 3003.
    EXPECT_NE(inside.out.find("de 3001 lido(s)"), std::string::npos);
  }
}

// The index file is read ahead of git, but git's listing is the answer: when git says
// otherwise (here a stand-in git that lists b.prw where the index holds a.prw), the search
// starts again from git's list.
TEST(SearchCommand, IndexReadAheadThatGitContradictsIsDropped) {
  ZENTRIO_REQUIRE_GIT();
  TempDir dir;
  dir.write("a.prw", "alvo\n");
  dir.write("b.prw", "alvo\n");
  dir.write(".gitignore", "b.prw\n");
  test_support::git(dir.path(), {"init", "-q"});
  test_support::git(dir.path(), {"add", "a.prw"});
  cli_test::Run real = zentrio({"search", dir.str(), "alvo"});
  EXPECT_EQ(real.out, "a.prw:1:1: alvo\n1 ocorrência(s) em 1 arquivo(s) de 2 lido(s)\n");

  TempDir bin, records;
  const std::filesystem::path program = files::native_path(FAKE_GIT_PROGRAM);
  std::filesystem::copy_file(program, bin.path() / files::native_path("git" + files::path_text(program.extension())));
  records.write("rev-parse.out", dir.str() + "\n");
  records.write("ls-files.out", std::string("b.prw\0", 6));
  cli_test::Run told = zentrio({"search", dir.str(), "alvo"}, {.env = {{"PATH", bin.str()}, {"FAKE_GIT_DIR", records.str()}}, .cwd = ""});
  EXPECT_EQ(told.status, 0) << told.err;
  EXPECT_EQ(told.out, "b.prw:1:1: alvo\n1 ocorrência(s) em 1 arquivo(s) de 1 lido(s)\n");
  // git ran once for the list, which reads the index once; the index file was read ahead.
  // The two questions go out side by side, so either may be recorded first.
  const std::string root_call = "-C\n" + dir.str() + "\nrev-parse\n--show-toplevel\n--end--\n";
  const std::string list_call = "-C\n" + dir.str() + "\nls-files\n-z\n--cached\n--others\n--exclude-standard\n--end--\n";
  const std::string calls = records.read("calls");
  EXPECT_TRUE(calls == root_call + list_call || calls == list_call + root_call) << calls;
}

// The list searched is one state of git's listing. Here a stand-in git (a script first on PATH)
// answers any listing of the untracked files alone from another state of the index, one in
// which f.prw has been added meanwhile: f.prw is on disk and listed in both states (untracked
// in the one, tracked in the other), and two listings made in the two states both lack it.
TEST(SearchCommand, OneListingOfOneIndexState) {
  ZENTRIO_REQUIRE_GIT();
  if (test_support::on_windows) GTEST_SKIP() << "the stand-in git is a shell script";
  const std::string real_git = cli_test::run_program("sh", {"-c", "command -v git"}).out;
  ASSERT_FALSE(real_git.empty());
  TempDir dir, bin;
  dir.write("a.prw", "alvo\n");
  dir.write("f.prw", "alvo\n");
  test_support::git(dir.path(), {"init", "-q"});
  test_support::git(dir.path(), {"add", "a.prw"});
  test_support::git(dir.path(), {"commit", "-q", "-m", "inicio"});
  const std::string added = bin.at("index-added");
  std::filesystem::copy_file(dir.path() / ".git" / "index", files::native_path(added));
  test_support::git(dir.path(), {"add", "f.prw"}, {{"GIT_INDEX_FILE", added}});
  bin.write("git",
            "#!/bin/sh\n"
            "for a in \"$@\"; do case $a in --cached) c=1;; --others) o=1;; esac; done\n"
            "if [ -n \"$o\" ] && [ -z \"$c\" ]; then GIT_INDEX_FILE='" + added + "'; export GIT_INDEX_FILE; fi\n"
            "exec " + real_git.substr(0, real_git.find('\n')) + " \"$@\"\n");
  std::filesystem::permissions(bin.path() / "git", std::filesystem::perms::owner_all);
  const std::string path = bin.str() + ":" + test_support::get_env("PATH").value_or("");
  const std::string want = "a.prw:1:1: alvo\nf.prw:1:1: alvo\n2 ocorrência(s) em 2 arquivo(s) de 2 lido(s)\n";
  // Read ahead from the index file, and (as in a hook) with the index named by GIT_INDEX_FILE,
  // where only git can read it.
  for (const auto& env : {std::vector<std::pair<std::string, std::string>>{{"PATH", path}},
                          std::vector<std::pair<std::string, std::string>>{
                              {"PATH", path}, {"GIT_INDEX_FILE", dir.at(".git/index")}}}) {
    SCOPED_TRACE(env.size());
    cli_test::Run run = zentrio({"search", dir.str(), "alvo"}, {.env = env, .cwd = ""});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, want);
  }
}

// A file whose name is not UTF-8 is read by its own bytes, in a plain folder and in git; only
// the name printed is text, each byte that is not UTF-8 shown as U+FFFD.
TEST(WorkspaceCommands, NamesThatAreNotUtf8AreRead) {
  if (test_support::on_windows) GTEST_SKIP() << "names on Windows are UTF-16, never bytes that are not UTF-8";
  TempDir plain, repo;
  for (const TempDir* dir : {&plain, &repo}) {
    dir->write("caf\xE9.prw", "User Function Zz()\nEndIf\nReturn\n");
    dir->write("sub\xFF/b.prw", "zz\n");
  }
  const bool git = test_support::git_runs();
  if (git) {
    test_support::git(repo.path(), {"init", "-q"});
    test_support::git(repo.path(), {"add", "caf\xE9.prw"});  // tracked; sub\xFF/b.prw untracked
  }
  for (const TempDir* dir : {&plain, &repo}) {
    if (dir == &repo && !git) continue;
    SCOPED_TRACE(dir == &plain ? "plain" : "git");
    cli_test::Run search = zentrio({"search", dir->str(), "zz"});
    EXPECT_EQ(search.status, 0) << search.err;
    EXPECT_EQ(search.out, "caf\uFFFD.prw:1:15: User Function Zz()\nsub\uFFFD/b.prw:1:1: zz\n"
                          "2 ocorrência(s) em 2 arquivo(s) de 2 lido(s)\n");
    cli_test::Run include = zentrio({"search", dir->str(), "zz", "--include", "caf*.prw"});
    EXPECT_EQ(include.out, "caf\uFFFD.prw:1:15: User Function Zz()\n1 ocorrência(s) em 1 arquivo(s) de 1 lido(s)\n");
    cli_test::Run symbols = zentrio({"symbols", dir->str()});
    EXPECT_EQ(symbols.status, 0) << symbols.err;
    EXPECT_EQ(symbols.out, "caf\uFFFD.prw:1  User Function Zz()\n");
    EXPECT_EQ(count_line(symbols.err), "2 fonte(s) indexado(s), 1 símbolo(s) em T\n");
    cli_test::Run lint = zentrio({"lint", dir->str()});
    EXPECT_EQ(lint.status, 0) << lint.err;
    EXPECT_EQ(lint.out, dir->str() + "/caf\uFFFD.prw:2:1: erro: EndIf sem bloco aberto.\n"
                        "2 fonte(s), 1 com problema: 1 erro(s), 0 aviso(s), 0 dica(s) (--hints mostra)\n");
  }
}

// A folder whose list cannot be made fails the workspace commands with the reason, never
// reads as a folder without matches; a folder that holds nothing succeeds.
TEST(WorkspaceCommands, FailedListingsFailWithTheReason) {
  ZENTRIO_REQUIRE_GIT();
  TempDir dir;
  dir.write("a.prw", "x\n");
  dir.write("vazia/.oculto", "x\n");
  cli_test::make_damaged_repository(dir.at("quebrado"));
  struct Case {
    std::string name, folder, reason;
  };
  const Case cases[] = {
      {"missing", dir.at("nao-existe"), "io: No such file or directory"},
      {"a file", dir.at("a.prw"), "io: Not a directory"},
      {"damaged index", dir.at("quebrado"), std::string(cli_test::damaged_index_error)},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"search", c.folder, "x"},
                                                 std::vector<std::string>{"symbols", c.folder},
                                                 std::vector<std::string>{"lint", c.folder}}) {
      if (c.name == "a file" && args[0] == "lint") continue;  // lint lints a file it is given
      SCOPED_TRACE(c.name + " " + args[0]);
      cli_test::Run run = zentrio(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "erro: " + c.folder + ": " + c.reason + "\n");
    }
  }
  cli_test::Run lint_missing = zentrio({"lint", dir.at("nao-existe")});
  EXPECT_EQ(lint_missing.err, "erro: " + dir.at("nao-existe") + ": io: No such file or directory\n");

  cli_test::Run search = zentrio({"search", dir.at("vazia"), "x"});
  EXPECT_EQ(search.status, 0);
  EXPECT_EQ(search.out, "0 ocorrência(s) em 0 arquivo(s) de 0 lido(s)\n");
  cli_test::Run symbols = zentrio({"symbols", dir.at("vazia")});
  EXPECT_EQ(symbols.status, 0);
  EXPECT_EQ(count_line(symbols.err), "0 fonte(s) indexado(s), 0 símbolo(s) em T\n");
  cli_test::Run lint = zentrio({"lint", dir.at("vazia")});
  EXPECT_EQ(lint.status, 0);
  EXPECT_EQ(lint.out, "0 fonte(s), 0 com problema: 0 erro(s), 0 aviso(s), 0 dica(s) (--hints mostra)\n");
}

// git's listings run side by side, each far more than a pipe holds, while the first one's
// reader waits for the root question: a child that holds another's pipe open keeps that
// output from ending, and the search never ends. The stand-in git lists 10 000 names.
TEST(SearchCommand, ManyNamesFromGitsListingsSideBySide) {
  TempDir dir, bin, records;
  const std::filesystem::path program = files::native_path(FAKE_GIT_PROGRAM);
  std::filesystem::copy_file(program, bin.path() / files::native_path("git" + files::path_text(program.extension())));
  records.write("rev-parse.out", dir.str() + "\n");
  std::string names;
  for (int i = 0; i < 10000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "rotina%05d.prw", i);
    names.append(name, std::strlen(name) + 1);
  }
  records.write("ls-files.out", names);
  dir.write("rotina04242.prw", "agulha\n");
  // A ".git" folder for git to find, as in any repository: without one git is not asked.
  std::filesystem::create_directory(dir.path() / ".git");
  cli_test::Run run =
      zentrio({"search", dir.str(), "agulha"}, {.env = {{"PATH", bin.str()}, {"FAKE_GIT_DIR", records.str()}}, .cwd = ""});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "rotina04242.prw:1:1: agulha\n1 ocorrência(s) em 1 arquivo(s) de 10000 lido(s)\n");
}

// A folder that cannot be listed (no read permission) fails the same way, not as empty.
TEST(WorkspaceCommands, FolderThatCannotBeListedFails) {
  if (test_support::on_windows) GTEST_SKIP() << "a folder's POSIX mode bits do not exist on Windows";
  TempDir dir;
  dir.write("fechada/a.prw", "x\n");
  std::filesystem::permissions(dir.at("fechada"), std::filesystem::perms(0111));
  std::filesystem::permissions(dir.str(), std::filesystem::perms(0755));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"search", dir.at("fechada"), "x"},
                                               std::vector<std::string>{"symbols", dir.at("fechada")},
                                               std::vector<std::string>{"lint", dir.at("fechada")}}) {
    SCOPED_TRACE(args[0]);
    cli_test::Run run = cli_test::zentrio_unprivileged(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "erro: " + dir.at("fechada") + ": io: Permission denied\n");
  }
  std::filesystem::permissions(dir.at("fechada"), std::filesystem::perms::owner_all);
}

// These patterns can split the same text in a huge number of ways, and the lines are long. The
// matches must still be complete, with status 0 and no warning.
TEST(SearchCommand, EveryMatchOfNestedQuantifiersAndUnicodeWords) {
  TempDir dir;
  dir.write("x.prw", "palavra0 palavra1 palavra2\nfoo(a, b)\n");
  dir.write("y.prw", "cMsg := \"" + std::string(40000, 'A') + "\\\"\" + cafe\u0301 cafe\n");
  // \s also takes the line feed, so an attempt from palavra0 runs on into foo and stops at the
  // opening parenthesis. The match starts after it, at the a in column 5.
  cli_test::Run nested = zentrio({"search", dir.str(), "(\\w+,?\\s*)+\\)", "--regex"});
  EXPECT_EQ(nested.status, 0) << nested.err;
  EXPECT_EQ(nested.out, "x.prw:2:5: foo(a, b)\n1 ocorrência(s) em 1 arquivo(s) de 2 lido(s)\n");

  // The literal opens at column 9 and goes on past the escaped quote to the real closing one, so
  // the whole literal is a single match.
  cli_test::Run literal = zentrio({"search", dir.str(), "\"(\\\\.|[^\"])*\"", "--regex"});
  EXPECT_EQ(literal.status, 0) << literal.err;
  EXPECT_TRUE(literal.out.starts_with("y.prw:1:9: cMsg := \"AAA")) << literal.out.substr(0, 80);
  EXPECT_TRUE(literal.out.ends_with("\n1 ocorrência(s) em 1 arquivo(s) de 2 lido(s)\n"));

  // The decomposed "café" (e and a combining acute accent) is not the word "cafe".
  cli_test::Run word = zentrio({"search", dir.str(), "cafe", "--word"});
  EXPECT_EQ(word.status, 0) << word.err;
  // Columns count code points. The quote is 9, the A's end at 40009, and the first cafe starts at
  // 40016 with its combining accent at 40020, so the plain word starts at 40022.
  EXPECT_TRUE(word.out.starts_with("y.prw:1:40022: ")) << word.out.substr(0, 80);
  EXPECT_TRUE(word.out.ends_with("\n1 ocorrência(s) em 1 arquivo(s) de 2 lido(s)\n"));
}

// The limit on backtracking ends the work on one file, not the whole search. Matches found before
// it are kept, later files are still read, and the status is 1 so that a script does not take the
// result as complete.
TEST(SearchCommand, IncompleteSearchPrintsWhatItFoundAndFails) {
  TempDir dir;
  dir.write("a.prw", "ok\n" + std::string(30000, 'a') + "b\n");
  dir.write("b.prw", std::string(30000, 'a') + "b\n");
  dir.write("c.prw", "ok\n");
  // "ok" is found at once, but in the run of a's the final b rules out $, and (a+)+ has a vast
  // number of ways to divide 30000 letters before giving up.
  cli_test::Run run = zentrio({"search", dir.str(), "ok|\\b(a+)+$", "--regex", "--case"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "a.prw:1:1: ok\nc.prw:1:1: ok\n2 ocorrência(s) em 2 arquivo(s) de 3 lido(s)\n");
  // One warning for each file cut short, in file order, then the error with their count. They go
  // to standard error and leave the match list clean for a reader of standard output.
  EXPECT_EQ(run.err,
            "aviso: a.prw: busca incompleta (limite de backtracking da expressão regular)\n"
            "aviso: b.prw: busca incompleta (limite de backtracking da expressão regular)\n"
            "erro: busca incompleta em 2 arquivo(s)\n");
}

using cli_test::sanitized;

// `zentrio search folder text` with its address space held to `kib` KiB.
Run search_in_memory(std::size_t kib, const std::string& folder, const std::string& text) {
  return cli_test::run_program("sh", {"-c", "ulimit -v " + std::to_string(kib) + "; exec \"$0\" search \"$1\" \"$2\"",
                                      std::string(ZENTRIO_BIN_FOR_TESTS), folder, text});
}

// Short of memory, a file is either searched or reported, never taken for one without a match.
TEST(SearchCommand, MemoryShortageIsNeverNoMatch) {
  if (test_support::on_windows) GTEST_SKIP() << "runs the program through sh and ulimit, which a Windows build under wine does not have";
  if (sanitized) GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit leaves";
  // Sixteen cp1252 sources of 4 MiB, each decoded to 8 MiB: the workers cannot all hold theirs
  // at once in 600 MB, and the files they could not search are searched again after them.
  TempDir many;
  std::string bytes = "alvo\n";
  while (bytes.size() < (4u << 20) - 8) bytes += "a\xE9 b\xE7 ";
  for (int i = 0; i < 16; ++i) many.write("f" + std::to_string(10 + i) + ".prw", bytes);
  cli_test::Run all = search_in_memory(600000, many.str(), "alvo");
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.out.find("16 ocorrência(s) em 16 arquivo(s) de 16 lido(s)\n"), std::string::npos) << all.out;

  // The smallest limit (in steps of 1 MiB) under which 4 MiB of ASCII are searched; 6 MiB more
  // cannot hold the 12 MiB that 4 MiB of euro signs decode to, so that file is reported.
  TempDir ascii, euro;
  ascii.write("a.prw", "alvo " + std::string((4u << 20) - 8, 'x') + "\n");
  euro.write("e.prw", "alvo " + std::string((4u << 20) - 8, '\x80') + "\n");
  std::size_t kib = 16 * 1024;
  while (kib < 200 * 1024 && search_in_memory(kib, ascii.str(), "alvo").status != 0) kib += 1024;
  ASSERT_LT(kib, 200 * 1024u);
  cli_test::Run short_run = search_in_memory(kib + 6 * 1024, euro.str(), "alvo");
  EXPECT_EQ(short_run.status, 1);
  EXPECT_EQ(short_run.out, "0 ocorrência(s) em 0 arquivo(s) de 1 lido(s)\n");
  EXPECT_EQ(short_run.err, "aviso: e.prw: busca incompleta (memória insuficiente)\nerro: busca incompleta em 1 arquivo(s)\n");
}

// A pattern whose linear program would be huge runs within a bounded memory and finds
// every match.
TEST(SearchCommand, CountedRepeatsOfWideClassesInBoundedMemory) {
  if (test_support::on_windows) GTEST_SKIP() << "runs the program through sh and prlimit, which a Windows build under wine does not have";
  if (sanitized) GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit leaves";
  TempDir dir;
  std::string text;
  for (int i = 0; i < 150; ++i) text += "a\u00E7\u00E3o cliente n\u00FAmero\n";  // 3000 word or space characters
  for (int i = 0; i < 20; ++i) dir.write("f" + std::to_string(10 + i) + ".prw", text);
  cli_test::Run run = cli_test::run_program("sh", {"-c", "ulimit -v 2000000; exec \"$0\" search \"$1\" '[\\w\\s]{500}' --regex",
                                         ZENTRIO_BIN_FOR_TESTS, dir.str()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\n120 ocorrência(s) em 20 arquivo(s) de 20 lido(s)\n"), std::string::npos) << run.out.substr(0, 300);
}

// Fifteen stars can share out the 30 x's in a vast number of ways, though the match needs all of
// them empty before the s. A matcher that tried them in turn could hit a limit and give the wrong
// answer, so both --include and --exclude are checked.
TEST(SearchCommand, GlobsDoNotDependOnBacktracking) {
  TempDir dir;
  const std::string name = "s" + std::string(30, 'x');
  dir.write(name, "alvo\n");
  dir.write("outro.prw", "alvo\n");
  const std::string glob(15, '*');
  EXPECT_EQ(zentrio({"search", dir.str(), "alvo", "--include", glob + "s*"}).out,
            name + ":1:1: alvo\n1 ocorrência(s) em 1 arquivo(s) de 1 lido(s)\n");
  EXPECT_EQ(zentrio({"search", dir.str(), "alvo", "--exclude", glob + "s*"}).out,
            "outro.prw:1:1: alvo\n1 ocorrência(s) em 1 arquivo(s) de 1 lido(s)\n");
}

// ripgrep, when it is on the PATH.
bool have_ripgrep() {
  const char* path = std::getenv("PATH");
  // An unset PATH gives a null pointer, from which no string may be built; it is treated as an
  // empty list.
  std::stringstream folders(path == nullptr ? "" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    // With an error code, a PATH folder that is absent or unreadable counts as not holding rg,
    // where the other overload would throw.
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_regular_file(std::filesystem::path(folder) / "rg", ec)) return true;
  }
  return false;
}

// AdvPL-like UTF-8 sources: accented words (also with combining accents), tabs, long lines,
// long string literals, LF or CR LF line ends. The same seed always gives the same text.
std::string advpl_like_source(std::uint32_t seed, bool crlf) {
  std::uint32_t state = seed;
  auto next = [&](std::uint32_t n) {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on any system. From seed
    // 1 the state becomes 1015568748, shifted 3967065, and next(20) gives 5. The shift drops the
    // low bits, which vary least in such a generator. Adding, removing or reordering calls to next
    // changes all the text after that point.
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  // Chosen to differ where matching is delicate: case variants, words inside longer ones (total,
  // totalizar), composed and combining accents, non-ASCII digits, and signs that mean something in
  // a regular expression.
  const std::vector<std::string> words = {
      "cliente", "Cliente", "CLIENTE", "nTotal", "total", "totalizar", "ação", "AÇÃO", "função", "código",
      "cafe\u0301", "café", "cafe", "\u00E7a\u00E7\u00E3o", "pedido_venda", "SA1->A1_COD", "DbSeek", "dbSkip", "RecLock", "MsUnlock",
      "aaaac", "aac", "x1", "\u00E7a", "\u0663\u0664", "Static", "Function", "If", "EndIf", "Return",
      "xFilial(\"SA1\")", "(a, b)", "foo(a, b)", "n_Valor2", "\u00B2", "//", ":=", "+", ","};
  std::string text;
  const std::string end = crlf ? "\r\n" : "\n";
  for (int line = 0; line < 150; ++line) {
    // One line in twenty on average for each of the special kinds 0 to 3; the others are plain
    // runs of words. Kinds 1 and 2 only put something in front of the words.
    const std::uint32_t kind = next(20);
    if (kind == 0) {
      // A long string literal, as an embedded image would be, with escaped quotes.
      text += "\tcImg := \"";
      const std::uint32_t length = 1000 + next(30000);
      // The literal has 35 characters, so next(35) picks any of them and never the closing NUL.
      for (std::uint32_t i = 0; i < length; ++i) text += "ABCDEFGHIJKLMNOPabcdefghijklmnop+/9"[next(35)];
      text += "\\\"fim\" + cliente" + end;
      continue;
    }
    if (kind == 1) text += "Static Function U_" + words[next(static_cast<std::uint32_t>(words.size()))] + "(a, b)";
    if (kind == 2) text += "\t\t";
    const std::uint32_t count = kind == 3 ? 300 : 3 + next(12);  // now and then a long line
    for (std::uint32_t i = 0; i < count; ++i) {
      text += words[next(static_cast<std::uint32_t>(words.size()))];
      text += " \t"[next(5) == 0 ? 1 : 0];
    }
    // A quarter of the lines end in a quoted word, and a few words carry quotes themselves, so the
    // string pattern also meets short and unbalanced literals.
    if (next(4) == 0) text += "\"" + words[next(static_cast<std::uint32_t>(words.size()))] + "\"";
    text += end;
  }
  return text;
}

// "path:line:column" of every match zentrio prints.
std::vector<std::string> zentrio_positions(const std::string& out) {
  std::vector<std::string> positions;
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find(':');
    // A missing colon is passed on as npos, because adding 1 to npos would wrap to 0 and start the
    // search again at the beginning of the line.
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    const std::size_t third = second == std::string::npos ? second : line.find(':', second + 1);
    if (third == std::string::npos) continue;  // the summary
    // "src/a.prw:3:8: Return foo" becomes "src/a.prw:3:8".
    positions.push_back(line.substr(0, third));
  }
  return positions;
}

// "path:line:column" of every match of `rg --only-matching --line-number --column`, the
// column turned from bytes into characters of the line.
std::vector<std::string> ripgrep_positions(const std::string& out, const std::map<std::string, std::string>& files) {
  std::vector<std::string> positions;
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    const std::size_t third = line.find(':', second + 1);
    const std::string path = line.substr(0, first);
    const std::size_t number = std::stoul(line.substr(first + 1, second - first - 1));
    const std::size_t byte_column = std::stoul(line.substr(second + 1, third - second - 1));
    // The column is converted on the generated text, because --only-matching prints the match
    // without what stands before it on the line.
    const std::string& text = files.at(path);
    std::size_t start = 0;
    // Lines count from 1, so line n starts after n - 1 line feeds. A CR stays at the end of its
    // line and moves nothing.
    for (std::size_t n = 1; n < number; ++n) start = text.find('\n', start) + 1;
    std::size_t chars = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. In "ação total" the
    // second word starts at byte column 8; the 7 bytes before it are 5 characters, so its column
    // is 6.
    for (std::size_t i = start; i < start + byte_column - 1; ++i) chars += (text[i] & 0xC0) != 0x80 ? 1 : 0;
    positions.push_back(path + ":" + std::to_string(number) + ":" + std::to_string(chars + 1));
  }
  return positions;
}

// ripgrep matches leftmost-first with Unicode classes too: for patterns that cannot match a
// line feed (ripgrep matches within lines), both must report the same matches.
TEST(SearchCommand, SameMatchesAsRipgrep) {
  if (!have_ripgrep()) GTEST_SKIP() << "rg (ripgrep) is not on the PATH";
  TempDir dir;
  // Two files with CR LF and one with LF, so that $ and the ends of words are compared under both.
  const std::map<std::string, std::string> files = {
      {"a.prw", advpl_like_source(1, true)},
      {"b.tlpp", advpl_like_source(2, false)},
      {"c.prw", advpl_like_source(3, true)},
  };
  for (const auto& [name, text] : files) dir.write(name, text);
  struct Case {
    std::string pattern;
    std::vector<std::string> options;  // zentrio's; ripgrep's follow from them
  };
  // Patterns use [ \t] in place of \s, and the string pattern excludes \n, because a match across
  // lines would be reported by zentrio alone.
  const Case cases[] = {
      {"cliente", {}},
      {"Cliente", {"--case"}},
      {"total", {"--word"}},
      {"nTotal", {"--word", "--case"}},
      {"ação", {}},
      {"ação", {"--word"}},
      {"cafe", {"--word"}},
      {"SA1->A1", {}},
      {"(a, b)", {"--case"}},
      {"(\\w+,?[ \t]*)+\\)", {"--regex"}},
      {"(\\w+[ \t]*)+\\(", {"--regex"}},
      {"\"(\\\\.|[^\"\\n])*\"", {"--regex"}},
      {"(a|aa)+c", {"--regex", "--case"}},
      {"(?i)static[ \t]+function[ \t]+\\w+", {"--regex", "--case"}},
      {"[^\\w\\s]{2,}", {"--regex"}},
      {"\\d\\d+|\\w+ção", {"--regex"}},
      {"[^\\W\\d]+[(>]", {"--regex", "--case"}},
      {"db(seek|skip)|reclock", {"--regex"}},
      {"^\\t+\\w+", {"--regex", "--case"}},
      {"\\w+[ \t]$", {"--regex"}},
      {"A\\w+", {"--regex", "--case", "--word"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"search", dir.str(), c.pattern};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The user's configuration and ignore files are switched off, so that the result depends only
    // on the arguments and the three sources.
    std::vector<std::string> rg_args = {"--no-config", "--no-ignore", "--only-matching", "--line-number", "--column"};
    auto has = [&](std::string_view option) {
      return std::find(c.options.begin(), c.options.end(), option) != c.options.end();
    };
    // Case is always stated: zentrio ignores it by default and ripgrep does not.
    rg_args.push_back(has("--case") ? "--case-sensitive" : "--ignore-case");
    if (!has("--regex")) rg_args.push_back("--fixed-strings");
    if (has("--word")) rg_args.push_back("--word-regexp");
    // After "--" the pattern is taken as it stands, even if it were to begin with a dash.
    rg_args.insert(rg_args.end(), {"--", c.pattern});
    SCOPED_TRACE(c.pattern + (has("--regex") ? " regex" : "") + (has("--case") ? " case" : "") +
                 (has("--word") ? " word" : ""));

    cli_test::Run ours = zentrio(args);
    ASSERT_EQ(ours.status, 0) << ours.err;
    cli_test::Run theirs = cli_test::run_program("rg", rg_args, {.env = {}, .cwd = dir.str()});
    // ripgrep exits with 1 when nothing matches and 2 on an error. A pattern with no match passes
    // here and is caught below, since it would compare nothing.
    ASSERT_LE(theirs.status, 1) << theirs.err;
    std::vector<std::string> want = ripgrep_positions(theirs.out, files);
    // ripgrep searches files in parallel, so their order is not fixed, and set_difference needs
    // both lists sorted in the same way.
    std::sort(want.begin(), want.end());
    std::vector<std::string> got = zentrio_positions(ours.out);
    std::sort(got.begin(), got.end());
    EXPECT_GT(want.size(), 0u);
    EXPECT_LT(want.size(), 5000u);  // the limit would cut zentrio's list
    std::vector<std::string> missing, extra;
    // Two one-way differences name the positions that one tool missed, which is easier to read
    // than two whole lists. Repeated positions are counted, so a match printed twice shows up as
    // well.
    std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
    EXPECT_EQ(missing, std::vector<std::string>{}) << "found by rg only";
    EXPECT_EQ(extra, std::vector<std::string>{}) << "found by zentrio only";
    EXPECT_EQ(got.size(), want.size());
  }
}

// Order is by the bytes of the whole path: after "src/a" come '.', '/' and 'b' in that order, so
// a.prw stands before a/b.prw and that before ab.prw. The text file is not a source, though it
// holds a function line.
TEST(SymbolsCommand, ListsInLocationOrderWithCountsOnStandardError) {
  TempDir dir;
  dir.write("src/ab.prw", "Function Ab()\nReturn\n");
  dir.write("src/a/b.prw", "Static Function B(x)\nReturn\n");
  dir.write("src/a.prw",
            "/*/{Protheus.doc} Soma\nSoma.\n/*/\nUser Function Soma(a, b)\nReturn a + b\n"
            "Class Pessoa\nEndClass\n");
  dir.write("notas.txt", "Function Nao()\n");
  cli_test::Run run = zentrio({"symbols", dir.str()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(count_line(run.err), "3 fonte(s) indexado(s), 4 símbolo(s) em T\n");
  EXPECT_EQ(run.out,
            "src/a.prw:4  User Function Soma(a, b)\n"
            "src/a.prw:6  Class Pessoa\n"
            "src/a/b.prw:1  Static Function B(x)\n"
            "src/ab.prw:1  Function Ab()\n");

  // A user function is found by its U_ name in any case, although the source has no such text. The
  // argument after the query has no effect.
  cli_test::Run query = zentrio({"symbols", dir.str(), "u_soma", "ignorado"});
  EXPECT_EQ(query.status, 0);
  EXPECT_EQ(query.out, "src/a.prw:4  User Function Soma(a, b)\n");

  // An empty query lists everything, unlike search, where an empty text is refused.
  cli_test::Run blank = zentrio({"symbols", dir.str(), ""});
  EXPECT_EQ(blank.out, run.out);
}

TEST(SymbolsCommand, QueryLimitAndEmptyFolders) {
  TempDir dir;
  std::string many;
  for (int i = 0; i < 60; ++i) many += "Function Func" + std::to_string(100 + i) + "()\nReturn\n";
  dir.write("a.prw", many);
  cli_test::Run query = zentrio({"symbols", dir.str(), "func"});
  std::size_t lines = 0;
  for (char c : query.out) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 50u);
  EXPECT_TRUE(query.out.starts_with("a.prw:1  Function Func100()\n"));

  TempDir empty;
  empty.write("leia.txt", "nada\n");
  cli_test::Run none = zentrio({"symbols", empty.str()});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(count_line(none.err), "0 fonte(s) indexado(s), 0 símbolo(s) em T\n");

  cli_test::Run usage = zentrio({"symbols"});
  EXPECT_EQ(usage.status, 1);
  EXPECT_EQ(usage.err, "erro: uso: symbols <pasta> [consulta]\n");
}

TEST(SkillsCommand, ListsNamesAndDescriptions) {
  TempDir dir;
  // Without an argument the folder is "skills" under the current one. It does not exist yet, which
  // gives an empty list and status 0.
  cli_test::Run none = zentrio({"skills"}, {.env = {}, .cwd = dir.str()});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "0 skills em skills\n\n");

  dir.write("skills/revisor/SKILL.md", "---\nname: Revisor\ndescription: \"Revisa fontes\"\n---\ncorpo\n");
  cli_test::Run one = zentrio({"skills"}, {.env = {}, .cwd = dir.str()});
  // The quotes around the description belong to the front matter and are not printed.
  EXPECT_EQ(one.out, "1 skills em skills\n\n- Revisor: Revisa fontes\n");

  // Without front matter the skill takes the name of its folder, c, and an empty description,
  // which leaves a space after the colon. The file one folder further down is not listed, so the
  // count stays at 1.
  dir.write("outra/a/b/c/SKILL.md", "sem front matter\n");
  dir.write("outra/a/b/c/d/SKILL.md", "---\nname: fundo\n---\n");
  cli_test::Run other = zentrio({"skills", "outra", "extra"}, {.env = {}, .cwd = dir.str()});
  EXPECT_EQ(other.status, 0);
  EXPECT_EQ(other.out, "1 skills em outra\n\n- c: \n");
}

}  // namespace
