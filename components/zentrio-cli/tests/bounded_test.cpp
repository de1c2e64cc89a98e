// Every command on hostile files: a named file larger than memory, a pipe, a device or a huge
// sparse file where a command finds a file itself, links back into a folder, and outputs many
// times the size of their input. Each run is held to 20 s and 4 GB of address space, and must
// either succeed or fail with "erro: ..." and status 1: never hang or end on a signal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "testing/git.hpp"
#include "testing/system.hpp"

namespace fs = std::filesystem;

namespace {

using CliRun = cli_test::Run;
using cli_test::TempDir;
using cli_test::zentrio_bounded;

#define SKIP_ON_WINDOWS() \
  if (test_support::on_windows) GTEST_SKIP() << "runs the program through sh, timeout and prlimit, which a Windows build under wine does not have"

// A sparse file of `size` bytes; false when the file system cannot hold one.
bool make_sparse(const std::string& path, std::uintmax_t size) {
  std::ofstream(path).close();
  std::error_code ec;
  fs::resize_file(path, size, ec);
  return !ec;
}

std::string repeat(std::string_view text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST(Bounded, ANamedFileTooLargeIsAClearError) {
  SKIP_ON_WINDOWS();
  TempDir dir;
  const std::uintmax_t huge = std::uintmax_t{10} << 30;
  std::vector<std::string> targets;
  for (const char* name : {"a.prw", "a.tlpp", "a.json", "a.xml", "a.csv", "a.md", "a.txt"}) {
    if (!make_sparse(dir.at(name), huge)) GTEST_SKIP() << "no 10 GiB sparse file here";
    targets.push_back(dir.at(name));
  }
  // 50 MB of one line of "a+", which would lex to 50 million tokens.
  targets.push_back(dir.write("tokens.prw", repeat("a+", 25u << 20)));
  targets.push_back("/dev/zero");
  struct Command {
    std::vector<std::string> words;
  };
  const Command commands[] = {{{"tokens"}}, {{"outline"}}, {{"lint"}}, {{"format"}}};
  for (const std::string& target : targets) {
    for (const Command& command : commands) {
      std::vector<std::string> args = command.words;
      args.push_back(target);
      SCOPED_TRACE(args[0] + " " + target);
      CliRun run = zentrio_bounded(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "erro: " + target + ": io: arquivo grande demais\n");
    }
  }
  CliRun write = zentrio_bounded({"format", dir.at("a.json"), "--write"});
  EXPECT_EQ(write.status, 1);
  EXPECT_EQ(write.err, "erro: " + dir.at("a.json") + ": io: arquivo grande demais\n");
}

TEST(Bounded, TheLargestNamedFileFitsEveryCommand) {
  SKIP_ON_WINDOWS();
  if (cli_test::sanitized) GTEST_SKIP() << "the sanitizer build runs without the memory limit this is about";
  TempDir dir;
  // Just within the limit, the texts that make the most of each command: a token or a line per
  // two bytes, a heading that gains empty lines around it.
  const std::size_t limit = std::size_t{16} << 20;
  const std::string tokens = dir.write("tokens.prw", repeat("a+", limit / 2));
  const std::string lines = dir.write("linhas.prw", repeat("a\n", limit / 2));
  const std::string headings = dir.write("titulos.md", repeat("#\n", limit / 2));
  const std::vector<std::vector<std::string>> runs = {
      {"tokens", tokens}, {"outline", tokens}, {"lint", tokens}, {"lint", lines},
      {"outline", lines}, {"format", lines},   {"format", headings},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    CliRun run = zentrio_bounded(args, true);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out, "0");
  }
}

TEST(Bounded, AFileTheCommandFindsIsReadOnlyWhenPlainAndOfASaneSize) {
  SKIP_ON_WINDOWS();
  TempDir dir;
  if (!make_sparse(dir.at("grande.bin"), std::uintmax_t{10} << 30)) GTEST_SKIP() << "no 10 GiB sparse file here";

  // update-manifest: the signature beside a package.
  struct Planted {
    std::string name;
    std::string message;
  };
  const Planted planted[] = {{"cano", "não é um arquivo comum"},
                             {"zero", "não é um arquivo comum"},
                             {"grande", "arquivo grande demais"}};
  for (const Planted& p : planted) {
    SCOPED_TRACE(p.name);
    TempDir release;
    release.write("app_x64-setup.exe", "exe");
    const std::string sig = release.at("app_x64-setup.exe.sig");
    if (p.name == "cano") {
      ASSERT_TRUE(test_support::make_fifo(sig));
    }
    if (p.name == "zero") fs::create_symlink("/dev/zero", sig);
    if (p.name == "grande") fs::create_symlink(dir.at("grande.bin"), sig);
    CliRun run = zentrio_bounded({"update-manifest", release.str(), "--version", "1.0.0", "--base-url", "https://x"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "erro: app_x64-setup.exe.sig: " + p.message + "\n");
    EXPECT_FALSE(fs::exists(release.path() / "latest.json"));
  }

  // tds debug list: the workspace's .vscode/launch.json.
  for (const Planted& p : planted) {
    SCOPED_TRACE(p.name);
    TempDir workspace;
    fs::create_directories(workspace.path() / ".vscode");
    const std::string launch = workspace.at(".vscode/launch.json");
    if (p.name == "cano") {
      ASSERT_TRUE(test_support::make_fifo(launch));
    }
    if (p.name == "zero") fs::create_symlink("/dev/zero", launch);
    if (p.name == "grande") fs::create_symlink(dir.at("grande.bin"), launch);
    CliRun run = zentrio_bounded({"tds", "debug", "list", workspace.str()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "erro: " + launch + ": " + p.message + "\n");
  }

  // skills: a SKILL.md that is not plain or is huge is passed over like one that cannot be read.
  TempDir skills;
  skills.write("boa/SKILL.md", "---\nname: boa\n---\n");
  fs::create_directories(skills.path() / "cano");
  ASSERT_TRUE(test_support::make_fifo(skills.path() / "cano/SKILL.md"));
  fs::create_directories(skills.path() / "zero");
  fs::create_symlink("/dev/zero", skills.path() / "zero/SKILL.md");
  fs::create_directories(skills.path() / "grande");
  fs::create_symlink(dir.at("grande.bin"), skills.path() / "grande/SKILL.md");
  CliRun listed = zentrio_bounded({"skills", skills.str()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("boa"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("cano"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("zero"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("grande"), std::string::npos) << listed.out;
}

TEST(Bounded, SkillsListAFolderReachedThroughLinksOnce) {
  SKIP_ON_WINDOWS();
  TempDir dir;
  dir.write("skills/s/SKILL.md", "---\nname: unica\ndescription: só uma\n---\n");
  // Sixty links back to the top: 1 + 60 + 60² + 60³ copies of the skill without the check.
  for (int i = 0; i < 60; ++i) fs::create_directory_symlink(".", dir.path() / "skills" / ("l" + std::to_string(i)));
  CliRun run = zentrio_bounded({"skills", dir.at("skills")});
  EXPECT_EQ(run.status, 0) << run.err;
  std::size_t count = 0;
  for (std::size_t at = run.out.find("unica"); at != std::string::npos; at = run.out.find("unica", at + 1)) ++count;
  EXPECT_EQ(count, 1u) << run.out.substr(0, 500);
}

// The lines "User Function X()", then `depth` lines "If a", each opening a block, then `lines`
// lines "x" at the deepest level, and what format prints for them.
struct DeepSource {
  std::string text;
  std::uintmax_t formatted_size = 0;
};
DeepSource deep_source(std::size_t depth, std::size_t lines) {
  DeepSource s;
  s.text = "User Function X()\n" + repeat("If a\n", depth) + repeat("x\n", lines);
  s.formatted_size = 18;
  for (std::size_t level = 1; level <= depth; ++level) s.formatted_size += 2 * level + 5;
  s.formatted_size += lines * (2 * (depth + 1) + 2);
  return s;
}

TEST(Bounded, AResultManyTimesItsFileIsPrintedAsItIsMade) {
  SKIP_ON_WINDOWS();
  // Gigabytes of output: the point is the memory limit, which a sanitizer build does not get.
  if (cli_test::sanitized) GTEST_SKIP() << "the sanitizer build runs without the memory limit this is about";
  TempDir dir;
  // 2.4 MB of source whose result takes 2.5 GB: held whole, it would not fit.
  const DeepSource source = deep_source(1023, 1200000);
  const std::string path = dir.write("fundo.prw", source.text);
  CliRun printed = zentrio_bounded({"format", path}, true);
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.out, std::to_string(source.formatted_size));
  EXPECT_EQ(printed.err, "");

  // Written back, the result would be held whole: it is refused, and the file stays.
  CliRun written = zentrio_bounded({"format", path, "--write"});
  EXPECT_EQ(written.status, 1);
  EXPECT_EQ(written.err, "erro: " + path + ": o resultado passa de 256 MiB e não é gravado\n");
  EXPECT_EQ(dir.read("fundo.prw"), source.text);

  // An XML document kept 1023 levels deep: each empty element takes a line of 2046 blanks.
  const std::size_t children = 1200000;
  std::string xml = repeat("<a>", 1023) + repeat("<b/>", children) + repeat("</a>", 1023);
  std::uintmax_t xml_size = children * (2 * 1023 + 5);
  for (std::size_t level = 0; level < 1023; ++level) xml_size += 2 * (2 * level + 4) + 1;
  const std::string xml_path = dir.write("fundo.xml", xml);
  CliRun xml_printed = zentrio_bounded({"format", xml_path}, true);
  EXPECT_EQ(xml_printed.status, 0) << xml_printed.err;
  EXPECT_EQ(xml_printed.out, std::to_string(xml_size));

  // A fault at the very end prints nothing, however much came before it.
  const std::string broken = dir.write("quebrado.xml", xml.substr(0, xml.size() - 4));
  CliRun faulty = zentrio_bounded({"format", broken}, true);
  EXPECT_EQ(faulty.status, 1);
  EXPECT_EQ(faulty.out, "0");
  EXPECT_EQ(faulty.err, "erro: XML inválido: <a> sem fechamento\n");
}

TEST(Bounded, AJsonResultTooLargeToHoldIsRefused) {
  SKIP_ON_WINDOWS();
  TempDir dir;
  // 10 MB nested 127 deep: pretty-printed, each "1," takes a line of 254 blanks (1.3 GB).
  const std::string path = dir.write("fundo.json", repeat("[", 127) + repeat("1,", 5u << 20) + "1" + repeat("]", 127));
  CliRun run = zentrio_bounded({"format", path}, true);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "0");
  EXPECT_EQ(run.err, "erro: JSON: o resultado passaria de 256 MiB\n");
  // Not JSON at all: the reader's fault, as for any document.
  const std::string bad = dir.write("ruim.json", repeat("[", 127) + repeat("1,", 5u << 20) + "]");
  CliRun refused = zentrio_bounded({"format", bad});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("erro: JSON inválido: ", 0), 0u) << refused.err;
}

TEST(Bounded, ALongSymbolsQueryIsNormalisedOnce) {
  SKIP_ON_WINDOWS();
  TempDir dir;
  // 20 000 symbols and a query of 100 000 characters: normalised per candidate, the query
  // alone costs two billion steps.
  for (int f = 0; f < 40; ++f) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "User Function R" + std::to_string(f) + "_" + std::to_string(i) + "()\nReturn\n";
    dir.write("f" + std::to_string(f) + ".prw", text);
  }
  CliRun run = zentrio_bounded({"symbols", dir.str(), std::string(100000, 'r')});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("20000 símbolo(s)"), std::string::npos) << run.err;
}

// Memory that runs out inside a command (here the tokens of a 16 MiB source, half a gigabyte,
// under a limit of 400 MB) ends it with an error, not with a signal.
TEST(Bounded, MemoryThatRunsOutIsAnError) {
  SKIP_ON_WINDOWS();
  if (cli_test::sanitized) GTEST_SKIP() << "the sanitizer build runs without the memory limit this is about";
  TempDir dir;
  dir.write("ws/a.prw", repeat("a+", 8u << 20));
  CliRun run = zentrio_bounded({"lint", dir.at("ws")}, false, "400000000");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "erro: memória insuficiente\n");
}

}  // namespace
