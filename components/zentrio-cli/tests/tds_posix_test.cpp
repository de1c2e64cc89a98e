// The tds command family where POSIX shows through: mode bits, owners, permissions that root
// does not feel, a save killed by a file-size limit, and the fall-back of the server list's
// folder when HOME is unset. None of these exist in this form on Windows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "tds_fixture.hpp"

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

TEST_F(TdsPosix, NewServerListIsOnlyForItsOwnerEvenWhenTheSaveIsKilled) {
  ASSERT_EQ(tds({"add", "srv", "h", "1"}).status, 0);
  struct stat info {};
  ASSERT_EQ(::stat(servers().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // A file-size limit of nothing kills the save at its first byte: the temporary file left
  // behind holds no more than the tokens' owner may read.
  TempDir other;
  const std::string file = other.at("servers.json");
  Result killed = cli_test::run_program(
      "/bin/sh", {"-c", "umask 022; ulimit -f 0; exec \"$0\" tds add srv h 1 --file \"$1\"",
                  zentrio_binary(), file});
  EXPECT_NE(killed.status, 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  std::size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(other.path())) {
    ++left;
    ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << entry.path();
  }
  EXPECT_EQ(left, 1u);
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
