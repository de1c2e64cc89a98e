// The POSIX side of write_file: mode bits, owners, access lists and attributes, write
// protection that root does not feel, links the kernel refuses to follow, full disks, size
// limits and a save killed halfway. None of these exist in this form on Windows.
#include "files/files.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/xattr.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "testing/posix.hpp"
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
    auto bytes = files::read_file(file, 1 << 20, files::FileKinds::Any);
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

using test_support::AccessEntry;

constexpr const char* access_name = "system.posix_acl_access";

// 0600 with read access for the user 65534 on top: the group bits are the list's mask.
std::string owner_and_one_reader() {
  return test_support::access_list({{AccessEntry::Owner, 6}, {AccessEntry::User, 4, 65534},
                                     {AccessEntry::OwningGroup, 0}, {AccessEntry::Mask, 4},
                                     {AccessEntry::Others, 0}});
}

TEST_F(FilesPosixTest, InPlaceWriteThatDoesNotFitLeavesEveryNameWhole) {
  // Under a size limit the new text does not fit; with the signal ignored (as the program
  // does) the write fails with the reason instead of ending the process.
  const std::string old_text(3000, 'o');
  const std::string new_text(9000, 'n');
  for (bool second_name : {true, false}) {
    SCOPED_TRACE(second_name ? "in place" : "replaced");
    const std::string file = path(second_name ? "a.prw" : "c.prw");
    put(file, old_text);
    if (second_name) fs::create_hard_link(file, path("b.prw"));
    EXPECT_EQ(in_child(
                  [&] {
                    std::signal(SIGXFSZ, SIG_IGN);
                    const rlimit size{4096, 4096};
                    ::setrlimit(RLIMIT_FSIZE, &size);
                    auto written = files::write_file(file, new_text);
                    if (written.has_value()) return 1;
                    return written.error().to_string() == "File too large" ? 0 : 2;
                  },
                  false),
              0);
    EXPECT_EQ(get(file), old_text);
    if (second_name) { EXPECT_EQ(get(path("b.prw")), old_text); }
  }
  EXPECT_EQ(entries(), 3u);
}

TEST_F(FilesPosixTest, InPlaceWriteOnAFullDiskLeavesEveryNameWhole) {
  test_support::SmallDisk disk(64);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const std::string old_text(802, 'o');
  const std::string new_text(6000, 'n');
  const fs::path a = disk.path() / "a.prw";
  const fs::path c = disk.path() / "c.prw";
  put(a.string(), old_text);
  put(c.string(), old_text);
  fs::create_hard_link(a, disk.path() / "b.prw");
  disk.fill(0);
  for (const fs::path& file : {a, c}) {
    SCOPED_TRACE(file.string());
    auto written = files::write_file(file.string(), new_text);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().to_string(), "No space left on device");
    EXPECT_EQ(get(file.string()), old_text);
  }
  EXPECT_EQ(get((disk.path() / "b.prw").string()), old_text);
  EXPECT_EQ(std::distance(fs::directory_iterator(disk.path()), fs::directory_iterator{}), 4);
}

TEST_F(FilesPosixTest, AccessListAttributesAndFlagsAreKept) {
  const std::string list = owner_and_one_reader();
  // As root for root's file, and as the user for the user's own file.
  for (bool as_owner : {false, true}) {
    SCOPED_TRACE(as_owner ? "the owner writes" : "root writes");
    if (as_owner && ::geteuid() != 0) continue;
    const std::string file = path(as_owner ? "seu.json" : "servers.json");
    put(file, "{\"antigo\": 1}");
    if (as_owner) { ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0); }
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    if (!test_support::set_attribute(file, access_name, list)) GTEST_SKIP() << "no access lists on this file system";
    ASSERT_TRUE(test_support::set_attribute(file, "user.origem", "editor"));
    const int wanted = test_support::no_dump_flag() | test_support::no_access_time_flag();
    auto flags = test_support::attribute_flags(file);
    const bool with_flags = flags && test_support::set_attribute_flags(file, *flags | wanted);
    const ino_t inode = info(file).st_ino;

    EXPECT_EQ(in_child([&] { return files::write_file(file, "[]").has_value() ? 0 : 1; }, as_owner), 0);
    EXPECT_EQ(get(file), "[]");
    EXPECT_NE(info(file).st_ino, inode) << "the file is replaced, not written over";
    EXPECT_EQ(test_support::attribute(file, access_name), list);
    EXPECT_EQ(info(file).st_mode & 07777, 0640u) << "the group bits stay the list's mask";
    EXPECT_EQ(test_support::attribute(file, "user.origem"), "editor");
    if (with_flags) { EXPECT_EQ(test_support::attribute_flags(file).value_or(0) & wanted, wanted); }
  }
}

TEST_F(FilesPosixTest, AccessNeverWidens) {
  // A save killed halfway leaves a temporary file that already has the target's access list:
  // the owning group, which the mode's group bits would let in, has no access to it.
  const std::string list = owner_and_one_reader();
  put(path("servers.json"), "{}");
  ASSERT_EQ(::chmod(path("servers.json").c_str(), 0600), 0);
  if (!test_support::set_attribute(path("servers.json"), access_name, list))
    GTEST_SKIP() << "no access lists on this file system";
  const std::string bytes(100000, 'x');
  EXPECT_EQ(in_child(
                [&] {
                  const rlimit size{4096, 4096};
                  const rlimit no_core{0, 0};
                  ::setrlimit(RLIMIT_CORE, &no_core);
                  ::setrlimit(RLIMIT_FSIZE, &size);
                  return files::write_file(path("servers.json"), bytes).has_value() ? 0 : 1;
                },
                false),
            100 + SIGXFSZ);
  auto left = others("servers.json");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(test_support::attribute(left[0], access_name), list);
  fs::remove(left[0]);

  // A list that a folder hands down to new files is not one the target had.
  fs::create_directory(dir_ / "pasta");
  const std::string inherited = test_support::access_list(
      {{AccessEntry::Owner, 7}, {AccessEntry::User, 6, 65534}, {AccessEntry::OwningGroup, 5},
       {AccessEntry::Mask, 7}, {AccessEntry::Others, 5}});
  ASSERT_TRUE(test_support::set_attribute(dir_ / "pasta", "system.posix_acl_default", inherited));
  put(path("pasta/segredo.json"), "{}");
  ASSERT_TRUE(::removexattr(path("pasta/segredo.json").c_str(), access_name) == 0 || errno == ENODATA);
  ASSERT_EQ(::chmod(path("pasta/segredo.json").c_str(), 0600), 0);
  ASSERT_TRUE(files::write_file(path("pasta/segredo.json"), "[]").has_value());
  EXPECT_EQ(test_support::attribute(path("pasta/segredo.json"), access_name), std::nullopt);
  EXPECT_EQ(info(path("pasta/segredo.json")).st_mode & 07777, 0600u);

  // An attribute the writer may not give to a new file keeps the file where it is.
  if (::geteuid() == 0) {
    put(path("rotulado.prw"), "antigo");
    ASSERT_EQ(::chown(path("rotulado.prw").c_str(), 65534, 65534), 0);
    if (test_support::set_attribute(path("rotulado.prw"), "security.zentrio", "x")) {
      const ino_t inode = info(path("rotulado.prw")).st_ino;
      EXPECT_EQ(in_child([&] { return files::write_file(path("rotulado.prw"), "novo").has_value() ? 0 : 1; }), 0);
      EXPECT_EQ(get(path("rotulado.prw")), "novo");
      EXPECT_EQ(info(path("rotulado.prw")).st_ino, inode);
      EXPECT_EQ(test_support::attribute(path("rotulado.prw"), "security.zentrio"), "x");
    }
  }
}

TEST_F(FilesPosixTest, LinkTheKernelWillNotFollowIsNotWrittenThrough) {
  if (auto why = test_support::why_protected_links_cannot_be_planted()) GTEST_SKIP() << *why;
  // A folder everyone may write, sticky, like /tmp; links in it planted by the user 65534.
  fs::create_directory(dir_ / "pub");
  ASSERT_EQ(::chmod(path("pub").c_str(), 01777), 0);
  put(path("alvo.json"), "original");
  fs::create_symlink(path("alvo.json"), dir_ / "pub" / "servers.json");
  fs::create_symlink(path("novo.json"), dir_ / "pub" / "latest.json");
  fs::create_symlink(path("alvo.json"), dir_ / "pub" / "meu.json");
  ASSERT_EQ(::lchown(path("pub/servers.json").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::lchown(path("pub/latest.json").c_str(), 65534, 65534), 0);
  for (const char* link : {"pub/servers.json", "pub/latest.json"}) {
    SCOPED_TRACE(link);
    auto written = files::write_file(path(link), "novo");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().to_string(), "Permission denied");
    auto version = files::file_version(path(link));
    ASSERT_FALSE(version.has_value());
    EXPECT_EQ(version.error().to_string(), "Permission denied");
    auto lock = files::lock_file(path(link), files::LockMode::Exclusive);
    EXPECT_FALSE(lock.has_value());
  }
  EXPECT_EQ(get(path("alvo.json")), "original");
  EXPECT_FALSE(fs::exists(path("novo.json")));
  // A link of one's own in the same folder is followed.
  ASSERT_TRUE(files::write_file(path("pub/meu.json"), "meu").has_value());
  EXPECT_EQ(get(path("alvo.json")), "meu");
  EXPECT_TRUE(fs::is_symlink(path("pub/meu.json")));
}

TEST_F(FilesPosixTest, LongNamesAreWritten) {
  // A name of the longest length a folder takes, one ending in a character of two bytes
  // where the temporary name has to cut it, and one a byte too long.
  const std::string longest(255, 'a');
  const std::string accented = std::string(200, 'b') + std::string(27, 'c') + "\xc3\xa9" + std::string(25, 'd');
  for (const std::string& name : {longest, accented, std::string(236, 'e') + ".prw"}) {
    SCOPED_TRACE(name.size());
    ASSERT_TRUE(files::write_file(path(name), "um").has_value());
    ASSERT_TRUE(files::write_file(path(name), "dois").has_value());
    EXPECT_EQ(get(path(name)), "dois");
  }
  EXPECT_EQ(entries(), 3u);
  auto too_long = files::write_file(path(longest + "a"), "x");
  ASSERT_FALSE(too_long.has_value());
  EXPECT_EQ(too_long.error().to_string(), "File name too long");
}

TEST_F(FilesPosixTest, WriteUnchangedReplacesOnlyTheVersionSeen) {
  const std::string file = path("servers.json");
  auto missing = files::file_version(file);
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value());
  // Made by another writer after the version was taken.
  put(file, "outro");
  auto refused = files::write_file_unchanged(file, "meu", files::NewFile::OwnerOnly, *missing);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, files::changed_meanwhile());
  EXPECT_EQ(get(file), "outro");

  // Changed in place (same file, same size) after the version was taken; in both paths.
  for (bool second_name : {false, true}) {
    SCOPED_TRACE(second_name ? "in place" : "replaced");
    if (second_name) fs::create_hard_link(file, path("copia.json"));
    auto seen = files::file_version(file);
    ASSERT_TRUE(seen.has_value() && seen->has_value());
    struct timespec later[2] = {{0, UTIME_OMIT}, {static_cast<time_t>((**seen).modified_ns / 1000000000u) + 5, 0}};
    { std::ofstream(file, std::ios::binary | std::ios::in) << "OUTRO"; }
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
    refused = files::write_file_unchanged(file, "meu", files::NewFile::Shared, *seen);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, files::changed_meanwhile());
    EXPECT_EQ(get(file), "OUTRO");
    auto now = files::file_version(file);
    ASSERT_TRUE(now.has_value());
    ASSERT_TRUE(files::write_file_unchanged(file, "meu", files::NewFile::Shared, *now).has_value());
    EXPECT_EQ(get(file), "meu");
    put(file, "outro");
  }
  EXPECT_EQ(entries(), 2u);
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
