// The POSIX side of write_file: mode bits, owners, write protection that root does not feel,
// and a save killed halfway. None of these exist in this form on Windows.
#include "files/files.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

class FilesPosixTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return tmp_.at(name); }
  static void put(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::string get(const std::string& file) {
    auto bytes = files::read_file(file);
    return bytes ? *bytes : std::string("<unreadable>");
  }
  size_t entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}));
  }
  // The names in the folder other than `name`: what a write left behind.
  std::vector<fs::path> others(const std::string& name) const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename() != name) found.push_back(entry.path());
    }
    return found;
  }
  static struct stat info(const std::string& file) {
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    return st;
  }
  // Runs `body` in a child process as a user that permissions bind (root ignores them, so
  // as root the child becomes the unprivileged user 65534); returns the body's exit code,
  // or 100 + the signal that ended the child.
  int in_child(const std::function<int()>& body, bool unprivileged = true) const {
    ::chmod(dir_.c_str(), 0777);
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
      if (unprivileged && ::geteuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        ::_exit(99);
      ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    if (WIFSIGNALED(status)) return 100 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The code of a child that expects `path` to fail with `message`: 0, 1 on success, 2 on
  // another message.
  static int fails_with(const std::string& file, const std::string& message) {
    auto result = files::write_file(file, "novo");
    if (result.has_value()) return 1;
    return result.error().to_string() == message ? 0 : 2;
  }
  test_support::TempDir tmp_;
  const fs::path& dir_ = tmp_.path();
};

TEST_F(FilesPosixTest, WriteCreatesAndReplacesKeepingMode) {
  const mode_t old_mask = ::umask(022);
  ASSERT_TRUE(files::write_file(path("novo.txt"), "um").has_value());
  EXPECT_EQ(get(path("novo.txt")), "um");
  EXPECT_EQ(info(path("novo.txt")).st_mode & 07777, 0644u);
  ASSERT_TRUE(files::write_file(path("segredo.json"), "{}", files::NewFile::OwnerOnly).has_value());
  EXPECT_EQ(info(path("segredo.json")).st_mode & 07777, 0600u);
  ::umask(old_mask);

  // An existing file keeps its bits exactly, past the umask, whatever a new file would get.
  put(path("velho.sh"), "antigo");
  ASSERT_EQ(::chmod(path("velho.sh").c_str(), 0775), 0);
  ASSERT_TRUE(files::write_file(path("velho.sh"), "novo", files::NewFile::OwnerOnly).has_value());
  EXPECT_EQ(get(path("velho.sh")), "novo");
  EXPECT_EQ(info(path("velho.sh")).st_mode & 07777, 0775u);
  EXPECT_EQ(entries(), 3u) << "no temporary file may be left behind";
}

TEST_F(FilesPosixTest, ReadOnlyFileIsRefusedAndLeftAlone) {
  put(path("fonte.prw"), "original");
  ASSERT_EQ(::chmod(path("fonte.prw").c_str(), 0444), 0);
  EXPECT_EQ(in_child([&] { return fails_with(path("fonte.prw"), "Permission denied"); }), 0);
  EXPECT_EQ(get(path("fonte.prw")), "original");
  EXPECT_EQ(info(path("fonte.prw")).st_mode & 07777, 0444u);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FilesPosixTest, ReadOnlyFolderAllowsOnlyAWritableFile) {
  fs::create_directory(dir_ / "ro");
  put(path("ro/livre.prw"), "original");
  put(path("ro/fonte.prw"), "original");
  ASSERT_EQ(::chmod(path("ro/livre.prw").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(path("ro/fonte.prw").c_str(), 0444), 0);
  const ino_t inode = info(path("ro/livre.prw")).st_ino;
  ASSERT_EQ(::chmod(path("ro").c_str(), 0555), 0);

  // The file itself may be written, so it is, in place.
  EXPECT_EQ(in_child([&] { return files::write_file(path("ro/livre.prw"), "novo").has_value() ? 0 : 1; }), 0);
  EXPECT_EQ(get(path("ro/livre.prw")), "novo");
  EXPECT_EQ(info(path("ro/livre.prw")).st_ino, inode);

  EXPECT_EQ(in_child([&] { return fails_with(path("ro/fonte.prw"), "Permission denied"); }), 0);
  EXPECT_EQ(get(path("ro/fonte.prw")), "original");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "ro"), fs::directory_iterator{}), 2);
}

TEST_F(FilesPosixTest, OwnerAndGroupAreKept) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to give files to other users";
  }
  // Root writing a user's file gives the new file back to the user.
  put(path("servers.json"), "{}");
  ASSERT_EQ(::chown(path("servers.json").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(path("servers.json").c_str(), 0600), 0);
  ASSERT_TRUE(files::write_file(path("servers.json"), "[]").has_value());
  struct stat st = info(path("servers.json"));
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // A user who may write root's file but not give a file to root writes it in place.
  put(path("comum.prw"), "antigo");
  ASSERT_EQ(::chmod(path("comum.prw").c_str(), 0666), 0);
  const ino_t inode = info(path("comum.prw")).st_ino;
  EXPECT_EQ(in_child([&] { return files::write_file(path("comum.prw"), "novo").has_value() ? 0 : 1; }), 0);
  st = info(path("comum.prw"));
  EXPECT_EQ(get(path("comum.prw")), "novo");
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(entries(), 2u);
}

TEST_F(FilesPosixTest, SaveKilledHalfwayLeavesNothingWiderThanTheTarget) {
  // The size limit ends the writing process with SIGXFSZ after the first 4 KiB.
  const std::string bytes(100000, 'x');
  auto killed_writing = [&](const std::string& file, files::NewFile new_file) {
    return in_child(
        [&] {
          const rlimit size{4096, 4096};
          const rlimit no_core{0, 0};
          ::setrlimit(RLIMIT_CORE, &no_core);
          ::setrlimit(RLIMIT_FSIZE, &size);
          return files::write_file(file, bytes, new_file).has_value() ? 0 : 1;
        },
        false);
  };
  const mode_t old_mask = ::umask(022);
  EXPECT_EQ(killed_writing(path("servers.json"), files::NewFile::OwnerOnly), 100 + SIGXFSZ);
  EXPECT_FALSE(fs::exists(path("servers.json")));
  auto left = others("servers.json");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(info(left[0].string()).st_mode & 07777, 0600u) << "the tokens must never be readable by others";
  fs::remove(left[0]);

  put(path("servers.json"), "{\"antigo\": 1}");
  ASSERT_EQ(::chmod(path("servers.json").c_str(), 0600), 0);
  EXPECT_EQ(killed_writing(path("servers.json"), files::NewFile::Shared), 100 + SIGXFSZ);
  ::umask(old_mask);
  EXPECT_EQ(get(path("servers.json")), "{\"antigo\": 1}");
  left = others("servers.json");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(info(left[0].string()).st_mode & 07777, 0600u);
}

}  // namespace

namespace {

// A thread with a table of its own holds none of the others' descriptors open: the end of a
// pipe closed elsewhere is closed for good, so the reader meets the end at once. What the
// thread opens is its own, and standard error still reaches the same file.
TEST(OwnDescriptorTable, HoldsNothingOfTheOthersOpen) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  test_support::TempDir dir;
  dir.write("a.txt", "abc");
  std::promise<void> ready, done;
  int opened = -1;
  bool pipe_seen = true;
  bool error_seen = false;
  std::thread worker([&] {
    files::use_own_descriptor_table();
    pipe_seen = ::fcntl(fds[1], F_GETFD) != -1;
    error_seen = ::fcntl(2, F_GETFD) != -1;
    opened = ::open(dir.at("a.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ready.set_value();
    done.get_future().wait();
    if (opened >= 0) ::close(opened);
  });
  ready.get_future().wait();
  ::close(fds[1]);
  // Were the worker's copy of the write end open, the pipe would not end: no event in 5 s.
  pollfd end{fds[0], POLLIN, 0};
  EXPECT_EQ(::poll(&end, 1, 5000), 1);
  char byte;
  if (end.revents != 0) {
    EXPECT_EQ(::read(fds[0], &byte, 1), 0);
  }
  EXPECT_GE(opened, 0);
  EXPECT_FALSE(pipe_seen);
  EXPECT_TRUE(error_seen);
  done.set_value();
  worker.join();
  ::close(fds[0]);
}

}  // namespace
