#include "files/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <algorithm>
#include <vector>

#include "testing/system.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return tmp_.at(name); }
  void put(const std::string& name, const std::string& bytes) const { tmp_.write(name, bytes); }
  static std::string get(const std::string& file) {
    auto bytes = files::read_file(file, 1 << 20, files::FileKinds::Any);
    return bytes ? *bytes : std::string("<unreadable>");
  }
  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) found.push_back(files::path_text(entry.path().filename()));
    std::sort(found.begin(), found.end());
    return found;
  }
  test_support::TempDir tmp_;
  const fs::path& dir_ = tmp_.path();
};

TEST_F(FilesTest, ReadsBytesAndReportsSystemMessages) {
  put("a.bin", std::string("a\0b\r\n\xff", 6));
  EXPECT_EQ(get(path("a.bin")), std::string("a\0b\r\n\xff", 6));

  for (files::FileKinds kinds : {files::FileKinds::Any, files::FileKinds::Plain}) {
    auto missing = files::read_file(path("nada.prw"), 1 << 20, kinds);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().to_string(), test_support::missing_file_text());

    auto folder = files::read_file(tmp_.str(), 1 << 20, kinds);
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().to_string(), "Is a directory");
  }
}

TEST_F(FilesTest, ReadFileKeepsToItsLimit) {
  put("quatro.prw", "1234");
  for (files::FileKinds kinds : {files::FileKinds::Any, files::FileKinds::Plain}) {
    EXPECT_EQ(files::read_file(path("quatro.prw"), 4, kinds).value(), "1234");
    auto over = files::read_file(path("quatro.prw"), 3, kinds);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().code, files::ReadRefusal::TooLarge);
    EXPECT_EQ(over.error().to_string(), "arquivo grande demais");
  }
}

TEST_F(FilesTest, WriteGoesThroughSymbolicLinks) {
  if (test_support::on_windows) GTEST_SKIP() << "symbolic links need a privilege on Windows";
  fs::create_directory(dir_ / "real");
  put("real/alvo.json", "{}");
  // The target is relative, so it resolves against the link's own folder, not the working
  // directory.
  fs::create_symlink("real/alvo.json", dir_ / "link.json");
  ASSERT_TRUE(files::write_file(path("link.json"), "[1]").has_value());
  // Renaming a new file over the link would replace the link itself and leave real/alvo.json at
  // "{}".
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.json"));
  EXPECT_EQ(get(path("real/alvo.json")), "[1]");

  // A dangling link names the file to create.
  fs::create_symlink("real/novo.json", dir_ / "pendente.json");
  ASSERT_TRUE(files::write_file(path("pendente.json"), "x").has_value());
  EXPECT_EQ(get(path("real/novo.json")), "x");
}

TEST_F(FilesTest, WriteFailureLeavesTargetUntouched) {
  auto no_folder = files::write_file(path("falta/a.txt"), "x");
  ASSERT_FALSE(no_folder.has_value());
  EXPECT_EQ(no_folder.error().to_string(), test_support::missing_folder_text());

  auto onto_folder = files::write_file(tmp_.str(), "x");
  ASSERT_FALSE(onto_folder.has_value());
  EXPECT_EQ(onto_folder.error().to_string(), "Is a directory");
  // Still empty: neither failure left a temporary file, and the missing folder was not created.
  EXPECT_TRUE(names().empty());
}

TEST_F(FilesTest, HardLinksKeepSharingTheContent) {
  put("a.prw", "antigo");
  fs::create_hard_link(dir_ / "a.prw", dir_ / "b.prw");
  ASSERT_TRUE(files::write_file(path("a.prw"), "novo").has_value());
  // Read through the other name: a save that swapped in a new file would leave b.prw at "antigo".
  EXPECT_EQ(get(path("b.prw")), "novo");
  // Wine counts one name whatever the file system holds.
  if (!test_support::on_windows) {
    EXPECT_EQ(fs::hard_link_count(dir_ / "a.prw"), 2u);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"a.prw", "b.prw"}));
}

TEST_F(FilesTest, LeftoverTemporaryFilesDoNotBlockASave) {
  // What a save killed halfway leaves behind, under the names a temporary file has had.
  put("fonte.prw", "antigo");
  put("fonte.prw.zentrio-tmp", "resto");
  put(".fonte.prw.tmp", "resto");
  // Saves twice, so the second save also meets whatever the first one left.
  for (const char* bytes : {"um", "dois"}) {
    ASSERT_TRUE(files::write_file(path("fonte.prw"), bytes).has_value());
    EXPECT_EQ(get(path("fonte.prw")), bytes);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{".fonte.prw.tmp", "fonte.prw", "fonte.prw.zentrio-tmp"}));
}

TEST_F(FilesTest, NonAsciiNamesReachTheSameFile) {
  put("Relatórios/ação.prw", "antigo");
  ASSERT_TRUE(files::write_file(path("Relatórios/ação.prw"), "novo").has_value());
  EXPECT_EQ(get(path("Relatórios/ação.prw")), "novo");
  EXPECT_EQ(tmp_.read("Relatórios/ação.prw"), "novo");
  EXPECT_EQ(files::path_text(files::native_path("Relatórios/ação.prw")), "Relatórios/ação.prw");
  auto stamp = files::file_stamp(files::native_path(path("Relatórios/ação.prw")));
  ASSERT_TRUE(stamp.has_value());
  // "novo" is 4 bytes and "antigo" 6, so the stamp reflects the save.
  EXPECT_EQ(stamp->size, 4u);
  EXPECT_EQ(files::read_plain_file(files::native_path(path("Relatórios/ação.prw")), 4, files::Links::Skip),
            std::optional<std::string>("novo"));
}

TEST_F(FilesTest, PlainFileReadKeepsToTheLimitAndToPlainFiles) {
  put("quatro.prw", "1234");
  const auto file = files::native_path(path("quatro.prw"));
  EXPECT_EQ(files::read_plain_file(file, 4, files::Links::Follow), std::optional<std::string>("1234"));
  // The limit is inclusive: 4 bytes pass under 4, but under 3 the result is nothing rather than a
  // cut "123".
  EXPECT_EQ(files::read_plain_file(file, 3, files::Links::Follow), std::nullopt);
  // The limit is generous here, so the refusal comes from the entry being a folder, not from its
  // size.
  EXPECT_EQ(files::read_plain_file(dir_, 1 << 20, files::Links::Follow), std::nullopt);
  EXPECT_EQ(files::read_plain_file(dir_ / "nada.prw", 1 << 20, files::Links::Follow), std::nullopt);
  // A folder has a stamp too; a missing entry has none.
  EXPECT_TRUE(files::file_stamp(dir_).has_value());
  EXPECT_FALSE(files::file_stamp(dir_ / "nada.prw").has_value());
}

TEST_F(FilesTest, PlainFileReadIntoOneBufferFileAfterFile) {
  const std::string big(70000, 'b');
  put("grande.prw", big);
  put("curto.prw", "abc");
  put("vazio.prw", "");
  std::string buffer;
  auto read = [&](const std::string& name, std::uintmax_t limit) -> std::optional<std::string> {
    auto got = files::read_plain_file_into(files::native_path(path(name)), limit, files::Links::Follow, buffer);
    if (!got) return std::nullopt;
    // substr would quietly clamp a count beyond the buffer, so the count is checked first.
    EXPECT_LE(*got, buffer.size());
    // The buffer may be longer than the file just read; only the returned count marks where its
    // content ends.
    return buffer.substr(0, *got);
  };
  EXPECT_EQ(read("grande.prw", 1 << 20), big);
  EXPECT_EQ(read("curto.prw", 1 << 20), "abc");  // a shorter file after a longer one
  EXPECT_EQ(read("vazio.prw", 1 << 20), "");
  EXPECT_EQ(read("grande.prw", 69999), std::nullopt);
  EXPECT_EQ(read("nada.prw", 1 << 20), std::nullopt);
  // The buffer still serves after two refused reads, and a limit equal to the size is enough.
  EXPECT_EQ(read("grande.prw", 70000), big);
  // An empty file gives an empty string even at limit 0, distinct from the nullopt of a refusal.
  EXPECT_EQ(files::read_plain_file(files::native_path(path("vazio.prw")), 0, files::Links::Follow),
            std::optional<std::string>(""));
}

// A read that looks at a file piece by piece decides as the look does on the pieces of the
// whole bytes, sees the same pieces, reads whole only the files the look wants, and holds no
// more than a piece of the others.
TEST_F(FilesTest, PieceCheckReadsWholeOnlyWhatTheLookWants) {
  constexpr std::size_t piece = 4096;
  auto with = [](std::size_t size, std::size_t at, std::string_view mark) {
    std::string text(size, 'a');
    if (!mark.empty()) text.replace(at, mark.size(), mark);
    return text;
  };
  struct Case {
    std::string name, bytes;
    std::optional<std::size_t> want;
  };
  const Case cases[] = {
      {"zero early", with(300000, 100, std::string(1, '\0')), std::nullopt},
      {"zero late", with(300000, 200000, std::string(1, '\0')), std::nullopt},
      {"nothing wanted", with(300000, 0, ""), std::nullopt},
      {"wanted in the first piece", with(300000, 10, "WW"), 300000},
      {"wanted later", with(300000, 150000, "WW"), 300000},
      {"wanted across two pieces", with(3 * piece + 17, piece - 1, "WW"), 3 * piece + 17},
      {"wanted in the last byte pair", with(3 * piece + 17, 3 * piece + 15, "WW"), 3 * piece + 17},
      {"one piece exactly", with(piece, 0, "WW"), piece},
      {"small", "aWWa", 4},
      {"small and not wanted", "aWa", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put("f.bin", c.bytes);
    std::vector<std::string> seen;
    files::PieceCheck check;
    check.bytes = piece;
    check.overlap = 1;
    check.look = [&seen](std::string_view bytes) {
      seen.push_back(std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string_view>{}(bytes)));
      if (bytes.find('\0') != std::string_view::npos) return files::PieceLook::Skip;
      return bytes.find("WW") != std::string_view::npos ? files::PieceLook::Whole : files::PieceLook::More;
    };
    std::string buffer;
    auto got = files::read_plain_file_into(files::native_path(path("f.bin")), 1 << 20, files::Links::Follow, buffer, check);
    const auto read_seen = seen;
    seen.clear();
    const files::PieceLook whole = files::look_at_pieces(c.bytes, check);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(whole == files::PieceLook::Whole, c.want.has_value());
    EXPECT_EQ(read_seen, seen);
    if (got) {
      EXPECT_EQ(buffer.substr(0, *got), c.bytes);
    } else if (!test_support::on_windows) {  // Windows reads every file whole, then looks at it
      EXPECT_LE(buffer.size(), piece);
    }
  }
}

TEST_F(FilesTest, AListingTellsFilesFoldersAndLinks) {
  put("real/a.prw", "x");
  put("b.prw", "y");
  fs::create_directory(dir_ / "vazia");
  if (!test_support::on_windows) {  // links need a privilege on Windows
    fs::create_symlink(dir_ / "real/a.prw", dir_ / "link.prw");
    fs::create_directory_symlink(dir_ / "real", dir_ / "ligada");
  }
  auto entries = files::list_folder(dir_);
  ASSERT_TRUE(entries.has_value());
  std::vector<std::string> seen;
  for (const files::FolderEntry& entry : *entries) {
    const char* kind = entry.kind == files::EntryKind::Link ? "link" : entry.kind == files::EntryKind::Folder ? "folder" : "file";
    seen.push_back(files::path_text(entry.name) + " " + kind);
  }
  std::sort(seen.begin(), seen.end());
  std::vector<std::string> want{"b.prw file", "real folder", "vazia folder"};
  if (!test_support::on_windows) want = {"b.prw file", "ligada link", "link.prw link", "real folder", "vazia folder"};
  EXPECT_EQ(seen, want);

  auto empty = files::list_folder(dir_ / "vazia");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  auto missing = files::list_folder(dir_ / "nada");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(), test_support::on_windows ? test_support::missing_folder_text() : test_support::missing_file_text());
  auto file = files::list_folder(dir_ / "b.prw");
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().code, std::errc::not_a_directory);
}

}  // namespace
