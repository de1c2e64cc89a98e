// The bounded read on what POSIX can plant where a file is expected: a named pipe, a device, a
// link to one, and a sparse file far larger than memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "files/files.hpp"
#include "testing/system.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t mib = std::uintmax_t{1} << 20;

TEST(BoundedRead, PlainOnlyRefusesPipesAndDevicesWithoutWaiting) {
  test_support::TempDir tmp;
  ASSERT_TRUE(test_support::make_fifo(tmp.path() / "cano"));
  fs::create_symlink("/dev/zero", tmp.path() / "zero");
  // No writer ever opens the pipe: opening it to read would wait for good.
  for (const char* name : {"cano", "zero"}) {
    SCOPED_TRACE(name);
    auto got = files::read_file(tmp.at(name), mib, files::FileKinds::Plain);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().code, files::ReadRefusal::NotPlain);
    EXPECT_EQ(got.error().to_string(), "não é um arquivo comum");
    EXPECT_EQ(files::read_plain_file(tmp.path() / name, mib, files::Links::Follow), std::nullopt);
  }
}

TEST(BoundedRead, AnyReadsAPipeToItsEndAndStopsADeviceAtTheLimit) {
  test_support::TempDir tmp;
  ASSERT_TRUE(test_support::make_fifo(tmp.path() / "cano"));
  std::thread writer([&] { std::ofstream(tmp.at("cano"), std::ios::binary) << "do cano"; });
  auto piped = files::read_file(tmp.at("cano"), mib, files::FileKinds::Any);
  writer.join();
  ASSERT_TRUE(piped.has_value());
  EXPECT_EQ(*piped, "do cano");

  fs::create_symlink("/dev/zero", tmp.path() / "zero");
  auto endless = files::read_file(tmp.at("zero"), mib, files::FileKinds::Any);
  ASSERT_FALSE(endless.has_value());
  EXPECT_EQ(endless.error().code, files::ReadRefusal::TooLarge);
}

TEST(BoundedRead, AHugeSparseFileIsRefusedBeforeAnyByteIsRead) {
  test_support::TempDir tmp;
  std::ofstream(tmp.at("grande.prw")).close();
  std::error_code ec;
  fs::resize_file(tmp.path() / "grande.prw", std::uintmax_t{10} << 30, ec);
  if (ec) GTEST_SKIP() << "this file system holds no 10 GiB sparse file: " << ec.message();
  for (files::FileKinds kinds : {files::FileKinds::Any, files::FileKinds::Plain}) {
    auto got = files::read_file(tmp.at("grande.prw"), 64 * mib, kinds);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().code, files::ReadRefusal::TooLarge);
  }
}

}  // namespace
