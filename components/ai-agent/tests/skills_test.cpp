#include "ai-agent/skills.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "skills_internal.hpp"
#include "testing/system.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

using test_support::TempDir;

TEST(Skills, FrontMatter) {
  struct Case {
    std::string_view name;
    std::string text;
    std::string want;  // "name|description"
  };
  // The front matter runs from just after the first three dashes to the next line that starts with
  // three, so "---name: x" still yields a name and "----" still closes. Quotes are stripped at the
  // ends only, which keeps the apostrophe after Meu. A name left empty falls back to the folder,
  // "pasta".
  const Case cases[] = {
      {"quoted description", "---\nname: Revisor\ndescription: 'Revisa fontes'\n---\ncorpo", "Revisor|Revisa fontes"},
      {"CR LF", "---\r\nname: x\r\n---\r\n", "x|"},
      {"no front matter", "# Revisor\nname: x\n", "pasta|"},
      {"no closing line", "---\nname: x\n", "pasta|"},
      {"key case matters", "---\nName: x\n---", "pasta|"},
      {"indentation matters", "---\n  name: x\n---", "pasta|"},
      {"empty name", "---\nname:\n---", "pasta|"},
      {"name of quotes only", "---\nname: \"'\"\n---", "pasta|"},
      {"later line wins", "---\nname: a\nname: b\n---", "b|"},
      {"empty front matter", "---\n---", "pasta|"},
      {"opening line remainder", "---name: x\n---", "x|"},
      {"colon in value, longer closing line", "---\ndescription: a: b\n----", "pasta|a: b"},
      {"stray quotes at both ends", "---\nname: \"'Meu' nome\n---", "Meu' nome|"},
      {"byte-order mark", "\xEF\xBB\xBF---\nname: bom\n---", "bom|"},
      {"Windows-1252 text", "---\nname: a\xE7\xE3o\n---", "ação|"},
      {"blank around value", "---\nname:   x y \t\n---", "x y|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto path = dir.write("pasta/SKILL.md", c.text);
    // The two tags differ so that swapping source and scope would show.
    auto skill = ai_agent::parse_skill_file(path, 7, 9);
    ASSERT_TRUE(skill.has_value());
    EXPECT_EQ(skill->name + "|" + skill->description, c.want);
    EXPECT_EQ(skill->path, path);
    EXPECT_EQ(skill->dir, dir.path() / "pasta");
    EXPECT_EQ(skill->source, 7);
    EXPECT_EQ(skill->scope, 9);
    EXPECT_TRUE(skill->enabled);
  }
  EXPECT_FALSE(ai_agent::parse_skill_file("/nonexistent/SKILL.md", 0, 0));
}

TEST(Skills, FolderNameThatIsNotUtf8) {
  // A cut-short character counts as one ill-formed part: one U+FFFD, as a stray byte.
  TempDir dir;
  // E2 82 begins a three-byte character that is never finished, and FF cannot occur in UTF-8. The
  // literal is split because the \x82 escape would otherwise take the b as another hex digit.
  auto path = dir.write("a\xE2\x82" "b\xFF/SKILL.md", "sem front matter");
  auto skill = ai_agent::parse_skill_file(path, 0, 0);
  ASSERT_TRUE(skill.has_value());
  EXPECT_EQ(skill->name, "a\uFFFD" "b\uFFFD");
}

TEST(Skills, WalkDepthNamesAndOrder) {
  TempDir dir;
  dir.write("SKILL.md", "---\nname: raiz\n---");
  // Folder c is at depth 3, the last level searched; d below it is at depth 4, so "quatro" must
  // not appear.
  dir.write("a/b/c/SKILL.md", "---\nname: tres\n---");
  dir.write("a/b/c/d/SKILL.md", "---\nname: quatro\n---");
  // The file name is matched with exact case, so neither of these two spellings counts.
  dir.write("x/skill.md", "---\nname: minusculo\n---");
  dir.write("x/SKILL.MD", "---\nname: maiusculo\n---");
  // A folder named SKILL.md is entered rather than read, because the walk tests for folders first;
  // the file inside it is found.
  fs::create_directories(dir.path() / "y/SKILL.md");
  dir.write("y/SKILL.md/SKILL.md", "---\nname: dentro\n---");

  std::vector<std::string> names;
  for (const auto& skill : ai_agent::load_skills(dir.path(), 0, 0)) names.push_back(skill.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dentro", "raiz", "tres"}));
  EXPECT_TRUE(ai_agent::load_skills(dir.path() / "missing", 0, 0).empty());
}

TEST(Skills, SubfolderSkillsStandWhereTheSubfolderIsListed) {
  TempDir dir;
  // Empty files have no front matter, so the skills take their folders' names, and those names
  // reveal the order.
  dir.write("um/SKILL.md", "");
  dir.write("dois/SKILL.md", "");
  dir.write("dois/tres/SKILL.md", "");
  dir.write("quatro/SKILL.md", "");
  // The expected order follows the system's own listing of each folder.
  std::vector<std::string> want;
  std::function<void(const fs::path&)> walk = [&](const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_directory()) {
        walk(entry.path());
      } else if (entry.path().filename() == "SKILL.md") {
        want.push_back(entry.path().parent_path().filename().string());
      }
    }
  };
  walk(dir.path());
  std::vector<std::string> got;
  for (const auto& skill : ai_agent::load_skills(dir.path(), 0, 0)) got.push_back(skill.name);
  EXPECT_EQ(got, want);
  // Guards against both walks agreeing on an incomplete list.
  EXPECT_EQ(got.size(), 4u);
}

TEST(Skills, AFolderReachedAgainThroughALinkIsListedOnce) {
  if (test_support::on_windows) GTEST_SKIP() << "symbolic links need a privilege on Windows";
  TempDir dir;
  dir.write("s/SKILL.md", "---\nname: laço\n---");
  fs::create_directory_symlink(dir.path() / "s", dir.path() / "s/volta");
  // Thirty links back to the top: without the check, 1 + 30 + 30² + 30³ copies of s.
  for (int i = 0; i < 30; ++i) fs::create_directory_symlink(".", dir.path() / ("l" + std::to_string(i)));
  // A second name of s beside it: the first one listed keeps the skill.
  fs::create_directory_symlink(dir.path() / "s", dir.path() / "t");
  auto skills = ai_agent::load_skills(dir.path(), 0, 0);
  ASSERT_EQ(skills.size(), 1u);
  EXPECT_EQ(skills[0].name, "laço");
  EXPECT_TRUE(skills[0].path == dir.path() / "s/SKILL.md" || skills[0].path == dir.path() / "t/SKILL.md")
      << skills[0].path;
}

TEST(Skills, OnlyPlainFilesAreRead) {
  if (test_support::on_windows) GTEST_SKIP() << "Windows has no named pipes in folders nor /dev/zero, and links need a privilege";
  TempDir dir;
  dir.write("ok/SKILL.md", "---\nname: ok\n---");
  fs::create_directories(dir.path() / "pipe");
  ASSERT_TRUE(test_support::make_fifo(dir.path() / "pipe/SKILL.md"));
  fs::create_directories(dir.path() / "zero");
  fs::create_symlink("/dev/zero", dir.path() / "zero/SKILL.md");
  fs::create_directories(dir.path() / "link");
  fs::create_symlink(dir.path() / "ok/SKILL.md", dir.path() / "link/SKILL.md");
  // A sparse file of 10 GiB, which a whole read would not fit in memory.
  fs::create_directories(dir.path() / "huge");
  std::ofstream(dir.path() / "huge/SKILL.md").close();
  std::error_code ec;
  fs::resize_file(dir.path() / "huge/SKILL.md", std::uintmax_t{10} << 30, ec);
  std::vector<std::string> got;
  for (const auto& skill : ai_agent::load_skills(dir.path(), 0, 0)) got.push_back(skill.name);
  std::sort(got.begin(), got.end());
  // A link to a plain file is read through; the pipe, the device and the huge file are left out.
  EXPECT_EQ(got, (std::vector<std::string>{"ok", "ok"}));
}

TEST(Skills, NameFromAFolderWithoutLastComponent) {
  TempDir dir;
  dir.write("SKILL.md", "sem front matter");
  std::error_code ec;
  auto old = fs::current_path();
  fs::current_path(dir.path());
  auto skills = ai_agent::load_skills(".", 0, 0);
  // The working directory belongs to the whole process, so it is restored before the assertions,
  // the first of which can leave the test early.
  fs::current_path(old);
  ASSERT_EQ(skills.size(), 1u);
  // The skill's folder is ".", which gives no usable folder name, so the name stays empty.
  EXPECT_EQ(skills[0].name, "");
  EXPECT_EQ(skills[0].path, fs::path("./SKILL.md"));
}

}  // namespace
