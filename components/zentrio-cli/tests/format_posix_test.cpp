// Writes where POSIX shows through, for format --write and update-manifest: a size limit and a
// full disk on a file with a second name, access lists and attributes, links planted by
// another user, and names of the longest length a folder takes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cli_support.hpp"
#include "testing/posix.hpp"

namespace {

using cli_test::TempDir;
using cli_test::zentrio;
using test_support::AccessEntry;
namespace fs = std::filesystem;

// A source that grows when formatted (every line inside a block gets two blanks).
std::string flat_source(int routines) {
  std::string text;
  for (int i = 0; i < routines; ++i) text += "Function A" + std::to_string(i) + "()\nIf .T.\nx := 1\nEndIf\nReturn\n";
  return text;
}

std::string zentrio_binary() {
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "zentrio").string();
}

TEST(FormatPosix, InPlaceWriteUnderASizeLimitLeavesBothNamesWhole) {
  TempDir dir;
  const std::string old_text = flat_source(60);
  dir.write("a.prw", old_text);
  fs::create_hard_link(dir.at("a.prw"), dir.at("b.prw"));
  auto run = cli_test::run_program("/bin/sh", {"-c", "ulimit -f 1; exec \"$0\" format a.prw --write", zentrio_binary()},
                                   {{}, dir.str()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "erro: a.prw: io: File too large\n");
  EXPECT_EQ(dir.read("a.prw"), old_text);
  EXPECT_EQ(dir.read("b.prw"), old_text);
}

TEST(FormatPosix, InPlaceWriteOnAFullDiskLeavesBothNamesWhole) {
  test_support::SmallDisk disk(64);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  // One page of the disk now, two once formatted.
  std::string old_text = "Function A()\n";
  for (int i = 0; i < 1500; ++i) old_text += "x\n";
  old_text += "Return\n";
  { std::ofstream(disk.path() / "a.prw", std::ios::binary) << old_text; }
  fs::create_hard_link(disk.path() / "a.prw", disk.path() / "b.prw");
  disk.fill(0);
  auto run = zentrio({"format", "a.prw", "--write"}, {{}, disk.path().string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "erro: a.prw: io: No space left on device\n");
  for (const char* name : {"a.prw", "b.prw"}) {
    std::ifstream in(disk.path() / name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old_text) << name;
  }
}

TEST(FormatPosix, AccessListAndAttributesSurviveEveryWriter) {
  TempDir dir;
  const std::string list = test_support::access_list({{AccessEntry::Owner, 6}, {AccessEntry::User, 4, 65534},
                                                      {AccessEntry::OwningGroup, 0}, {AccessEntry::Mask, 4},
                                                      {AccessEntry::Others, 0}});
  dir.write("a.prw", flat_source(2));
  dir.write("rel/app_1.0_x64-setup.exe", "exe");
  dir.write("rel/app_1.0_x64-setup.exe.sig", "sig");
  dir.write("rel/latest.json", "{}");
  dir.write("rel/latest-beta.json", "{}");
  struct Case {
    std::string file;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"a.prw", {"format", dir.at("a.prw"), "--write"}},
      {"rel/latest.json", {"update-manifest", dir.at("rel"), "--version", "1.0.0", "--base-url", "https://x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = dir.at(c.file);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    if (!test_support::set_attribute(file, "system.posix_acl_access", list))
      GTEST_SKIP() << "no access lists on this file system";
    ASSERT_TRUE(test_support::set_attribute(file, "user.origem", "editor"));
    auto run = zentrio(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test_support::attribute(file, "system.posix_acl_access"), list);
    EXPECT_EQ(test_support::attribute(file, "user.origem"), "editor");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
  }
}

TEST(FormatPosix, LinksPlantedByAnotherUserAreNotWrittenThrough) {
  if (auto why = test_support::why_protected_links_cannot_be_planted()) GTEST_SKIP() << *why;
  TempDir dir;
  dir.write("pub/app_1.0_x64-setup.exe", "exe");
  dir.write("pub/app_1.0_x64-setup.exe.sig", "sig");
  dir.write("alvo.json", "original");
  ASSERT_EQ(::chmod(dir.at("pub").c_str(), 01777), 0);
  fs::create_symlink(dir.at("alvo.json"), dir.at("pub/latest.json"));
  ASSERT_EQ(::lchown(dir.at("pub/latest.json").c_str(), 65534, 65534), 0);
  auto run = zentrio({"update-manifest", dir.at("pub"), "--version", "1.0.0", "--base-url", "https://x"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "erro: latest.json: Permission denied\n");
  EXPECT_EQ(dir.read("alvo.json"), "original");
}

TEST(FormatPosix, LongNamesAreWrittenBack) {
  TempDir dir;
  const std::string name = std::string(236, 'a') + ".prw";
  dir.write(name, "Function A()\nReturn\n");
  auto run = zentrio({"format", name, "--write"}, {{}, dir.str()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "reformatado (" + name + ", utf-8)\n");
  EXPECT_EQ(dir.read(name), "Function A()\n  Return\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
