// The tds command family where POSIX shows through: mode bits, owners, access lists,
// permissions that root does not feel, a save stopped by a file-size limit, many saves at
// once, links planted by another user, and the fall-back of the server list's folder when
// HOME is unset. None of these exist in this form on Windows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "tds_fixture.hpp"
#include "testing/posix.hpp"

namespace {

using Result = cli_test::Run;
using cli_test::TempDir;

class TdsPosix : public cli_test::TdsHome {
 protected:
  // Runs the command as a user that permissions bind (see cli_test::zentrio_unprivileged).
  Result tds_unprivileged(std::vector<std::string> args) const {
    ::chmod(home.str().c_str(), 0755);
    args.insert(args.begin(), "tds");
    return cli_test::zentrio_unprivileged(args, {{{"HOME", home.str()}}, home.str()});
  }
};

// The built program, found beside this test binary's folder (<build>/components/zentrio-cli).
std::string zentrio_binary() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() /
          "zentrio")
      .string();
}

TEST_F(TdsPosix, SaveKeepsModeAndWritesThroughALink) {
  TempDir store;
  store.write("real.json", "{}");
  ::chmod(store.at("real.json").c_str(), 0600);
  std::filesystem::create_directories(home.at(".totvsls"));
  std::filesystem::create_symlink(store.at("real.json"), servers());
  ASSERT_EQ(tds({"add", "srv", "h", "1"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(servers()));
  EXPECT_NE(store.read("real.json").find("\"name\": \"srv\""), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(store.at("real.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(TdsPosix, UnreadableFileAndReadOnlyFolder) {
  write_servers("{}");
  ::chmod(servers().c_str(), 0);
  expect_error(tds_unprivileged({"list"}), "io: Permission denied");
  // In a folder the user may not write, a file the user may write is written over in place.
  ::chmod(servers().c_str(), 0666);
  ::chmod(home.at(".totvsls").c_str(), 0555);
  Result added = tds_unprivileged({"add", "srv", "h", "1"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_NE(servers_text().find("\"name\": \"srv\""), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.at(".totvsls")), {}), 1);
}

TEST_F(TdsPosix, WriteProtectedFilesStayAsTheyWere) {
  write_servers("{}");
  ::chmod(servers().c_str(), 0444);
  ::chmod(home.at(".totvsls").c_str(), 0777);
  expect_error(tds_unprivileged({"add", "srv", "h", "1"}), "io: Permission denied");
  EXPECT_EQ(servers_text(), "{}");

  const std::string launch = "{\"version\": \"0.2.0\", \"configurations\": []}";
  home.write(".vscode/launch.json", launch);
  ::chmod(home.at(".vscode/launch.json").c_str(), 0444);
  ::chmod(home.at(".vscode").c_str(), 0777);
  expect_error(tds_unprivileged({"debug", "add", home.str(), "T", "U_T"}), "io: Permission denied");
  EXPECT_EQ(home.read(".vscode/launch.json"), launch);
}

TEST_F(TdsPosix, SaveAsRootKeepsTheUsersFileAndItsOtherNames) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to give files to other users";
  }
  // sudo with the user's HOME: the IDE, running as the user, must still be able to save it.
  write_servers("{}");
  ASSERT_EQ(::chown(servers().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(servers().c_str(), 0600), 0);
  const std::string other_name = home.at("servers-copia.json");
  std::filesystem::create_hard_link(servers(), other_name);
  ASSERT_EQ(tds({"add", "srv", "h", "1"}).status, 0);
  struct stat info {};
  ASSERT_EQ(::stat(servers().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(home.read("servers-copia.json"), servers_text());

  // Without the second name the file is replaced, and still given back to the user.
  std::filesystem::remove(other_name);
  ASSERT_EQ(tds({"select", "srv"}).status, 0);
  ASSERT_EQ(::stat(servers().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
}

TEST_F(TdsPosix, NewServerListIsOnlyForItsOwnerAndASizeLimitLeavesNothing) {
  ASSERT_EQ(tds({"add", "srv", "h", "1"}).status, 0);
  struct stat info {};
  ASSERT_EQ(::stat(servers().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // A file-size limit of nothing stops the save at its first byte: the command says why, and
  // neither the file nor a temporary file is left behind.
  TempDir other;
  const std::string file = other.at("servers.json");
  Result limited = cli_test::run_program(
      "/bin/sh", {"-c", "umask 022; ulimit -f 0; exec \"$0\" tds add srv h 1 --file \"$1\"",
                  zentrio_binary(), file});
  EXPECT_EQ(limited.status, 1);
  EXPECT_EQ(limited.err, "erro: io: File too large\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other.path()), {}), 0);
}

// Twenty commands at once, each beside a reader: every entry is kept and no reader fails.
// With a second name the file is written in place, where a reader could meet it half-written.
TEST_F(TdsPosix, SavesAtTheSameMomentKeepEveryEntry) {
  const std::string script =
      "for i in $(seq 20); do\n"
      "  \"$0\" tds add s$i h 1 --file \"$1\" >/dev/null || echo \"add $i failed\" &\n"
      "  \"$0\" tds list --file \"$1\" >/dev/null || echo \"list $i failed\" &\n"
      "  \"$0\" tds debug add \"$2\" c$i U_T$i >/dev/null || echo \"debug add $i failed\" &\n"
      "  \"$0\" tds debug list \"$2\" >/dev/null || echo \"debug list $i failed\" &\n"
      "done 2>&1\n"
      "wait\n";
  for (bool second_name : {false, true}) {
    SCOPED_TRACE(second_name ? "in place" : "replaced");
    TempDir dir;
    const std::string file = dir.at("servers.json");
    if (second_name) {
      dir.write("servers.json", "{}");
      dir.write(".vscode/launch.json", "{\"version\": \"0.2.0\", \"configurations\": []}");
      std::filesystem::create_hard_link(file, dir.at("copia.json"));
      std::filesystem::create_hard_link(dir.at(".vscode/launch.json"), dir.at("launch-copia.json"));
    }
    Result run = cli_test::run_program("/bin/sh", {"-c", script, zentrio_binary(), file, dir.str()});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    Result list = cli_test::zentrio({"tds", "list", "--file", file});
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 21) << list.out;
    Result debug = cli_test::zentrio({"tds", "debug", "list", dir.str()});
    EXPECT_EQ(std::count(debug.out.begin(), debug.out.end(), '\n'), 21) << debug.out;
    for (int i = 1; i <= 20; ++i) {
      EXPECT_NE(list.out.find("- s" + std::to_string(i) + "  "), std::string::npos) << i;
      EXPECT_NE(debug.out.find("- c" + std::to_string(i) + "  "), std::string::npos) << i;
    }
  }
}

TEST_F(TdsPosix, AccessListOfTheServerListIsKept) {
  // chmod 600, then read access for one more user: the group bits hold the list's mask.
  write_servers("{}");
  ASSERT_EQ(::chmod(servers().c_str(), 0600), 0);
  using test_support::AccessEntry;
  const std::string list = test_support::access_list({{AccessEntry::Owner, 6}, {AccessEntry::User, 4, 65534},
                                                      {AccessEntry::OwningGroup, 0}, {AccessEntry::Mask, 4},
                                                      {AccessEntry::Others, 0}});
  if (!test_support::set_attribute(servers(), "system.posix_acl_access", list))
    GTEST_SKIP() << "no access lists on this file system";
  ASSERT_TRUE(test_support::set_attribute(servers(), "user.origem", "tds-vscode"));
  ASSERT_EQ(tds({"add", "n", "h", "1"}).status, 0);
  EXPECT_EQ(test_support::attribute(servers(), "system.posix_acl_access"), list);
  EXPECT_EQ(test_support::attribute(servers(), "user.origem"), "tds-vscode");
  struct stat info {};
  ASSERT_EQ(::stat(servers().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // The user the list names can still read the tokens.
  Result listed = tds_unprivileged({"list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("- n  h:1"), std::string::npos);
}

TEST_F(TdsPosix, LinkPlantedByAnotherUserIsNotWrittenThrough) {
  if (auto why = test_support::why_protected_links_cannot_be_planted()) GTEST_SKIP() << *why;
  TempDir dir;
  dir.write("pub/.keep", "");
  dir.write("alvo.json", "{\"version\": \"alvo\"}");
  ASSERT_EQ(::chmod(dir.at("pub").c_str(), 01777), 0);
  for (const char* target : {"alvo.json", "novo.json"}) {
    SCOPED_TRACE(target);
    const std::string link = dir.at("pub/servers.json");
    std::filesystem::remove(link);
    std::filesystem::create_symlink(dir.at(target), link);
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
    expect_error(tds({"add", "n", "h", "1", "--file", link}), "io: Permission denied");
  }
  EXPECT_EQ(dir.read("alvo.json"), "{\"version\": \"alvo\"}");
  EXPECT_FALSE(std::filesystem::exists(dir.at("novo.json")));
}

TEST_F(TdsPosix, LongFileNamesAreSaved) {
  TempDir dir;
  const std::string file = dir.at(std::string(250, 's') + ".json");
  Result added = tds({"add", "n", "h", "1", "--file", file});
  EXPECT_EQ(added.status, 0) << added.err;
  ASSERT_EQ(tds({"add", "m", "h", "2", "--file", file}).status, 0);
  Result list = tds({"list", "--file", file});
  EXPECT_NE(list.out.find("- m  h:2"), std::string::npos);
  EXPECT_NE(list.out.find("- n  h:1"), std::string::npos);
}

TEST_F(TdsPosix, ServerListFallsBackToUserProfileThenToTheWorkingFolder) {
  const std::string zentrio_test_bin = zentrio_binary();
  TempDir profile;
  Result run = cli_test::run_program("/usr/bin/env", {"-u", "HOME", "USERPROFILE=" + profile.str(),
                                                   zentrio_test_bin, "tds", "list"});
  EXPECT_EQ(run.out, "arquivo: " + profile.at(".totvsls/servers.json") +
                         "\n(nenhum servidor cadastrado)\n");
  run = cli_test::run_program("/usr/bin/env", {"-u", "HOME", "-u", "USERPROFILE", zentrio_test_bin,
                                               "tds", "add", "s", "h", "1"},
                              {{}, home.str()});
  EXPECT_EQ(run.out, "s salvo em servers.json\n");
  EXPECT_NE(home.read("servers.json"), "<missing>");
  // An empty HOME is still set: the path is relative to the working folder.
  run = cli_test::zentrio({"tds", "list"}, {{{"HOME", ""}}, home.str()});
  EXPECT_EQ(run.out, "arquivo: .totvsls/servers.json\n(nenhum servidor cadastrado)\n");
}

}  // namespace
