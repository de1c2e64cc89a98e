#include "files/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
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
  test_support::TempDir tmp_;
  const fs::path& dir_ = tmp_.path();
};

TEST_F(FilesTest, ReadsBytesAndReportsSystemMessages) {
  put(path("a.bin"), std::string("a\0b\r\n\xff", 6));
  EXPECT_EQ(get(path("a.bin")), std::string("a\0b\r\n\xff", 6));

  auto missing = files::read_file(path("nada.prw"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(), "No such file or directory");

  auto folder = files::read_file(dir_.string());
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().to_string(), "Is a directory");
}

TEST_F(FilesTest, AtomicWriteCreatesAndReplacesKeepingMode) {
  ASSERT_TRUE(files::write_file_atomic(path("novo.txt"), "um").has_value());
  EXPECT_EQ(get(path("novo.txt")), "um");

  put(path("velho.sh"), "antigo");
  ASSERT_EQ(::chmod(path("velho.sh").c_str(), 0751), 0);
  ASSERT_TRUE(files::write_file_atomic(path("velho.sh"), "novo").has_value());
  EXPECT_EQ(get(path("velho.sh")), "novo");
  struct stat st {};
  ASSERT_EQ(::stat(path("velho.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(entries(), 2u) << "no temporary file may be left behind";
}

TEST_F(FilesTest, AtomicWriteGoesThroughSymbolicLinks) {
  fs::create_directory(dir_ / "real");
  put(path("real/alvo.json"), "{}");
  fs::create_symlink("real/alvo.json", dir_ / "link.json");
  ASSERT_TRUE(files::write_file_atomic(path("link.json"), "[1]").has_value());
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.json"));
  EXPECT_EQ(get(path("real/alvo.json")), "[1]");

  // A dangling link names the file to create.
  fs::create_symlink("real/novo.json", dir_ / "pendente.json");
  ASSERT_TRUE(files::write_file_atomic(path("pendente.json"), "x").has_value());
  EXPECT_EQ(get(path("real/novo.json")), "x");
}

TEST_F(FilesTest, AtomicWriteFailureLeavesTargetUntouched) {
  auto no_folder = files::write_file_atomic(path("falta/a.txt"), "x");
  ASSERT_FALSE(no_folder.has_value());
  EXPECT_EQ(no_folder.error().to_string(), "No such file or directory");

  auto onto_folder = files::write_file_atomic(dir_.string(), "x");
  ASSERT_FALSE(onto_folder.has_value());
  EXPECT_EQ(onto_folder.error().to_string(), "Is a directory");
}

TEST_F(FilesTest, AtomicWriteInReadOnlyFolderFailsCleanly) {
  fs::create_directory(dir_ / "ro");
  put(path("ro/fonte.prw"), "original");
  ASSERT_EQ(::chmod(path("ro").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  // Root ignores folder permissions, so the write runs in a child without privileges.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
    auto result = files::write_file_atomic(path("ro/fonte.prw"), "novo");
    if (result.has_value()) ::_exit(1);
    ::_exit(result.error().to_string() == "Permission denied" ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(get(path("ro/fonte.prw")), "original");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "ro"), fs::directory_iterator{}), 1);
}

}  // namespace
