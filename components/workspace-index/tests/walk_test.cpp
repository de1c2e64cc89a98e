#include "workspace-index/walk.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/system.hpp"
#include "testing/temp_dir.hpp"
#include "walk_internal.hpp"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// A temporary folder with helpers for empty files and empty folders.
class Folder : public test_support::TempDir {
 public:
  void file(const std::string& name) const { write(name, "x"); }
  void folder(const std::string& name) const { fs::create_directories(path() / name); }
};

TEST(WalkFolderFiles, SortsByteOrderWithSlashes) {
  Folder f;
  // A file system that ignores case (Windows) holds only one of A.prw and a.prw.
  const std::string upper = test_support::on_windows ? "Z.prw" : "A.prw";
  for (const std::string& name : {std::string("b.prw"), std::string("a.prw"), upper, std::string("a-b.prw"),
                                 std::string("a/b.prw"), std::string("src/fontes/a.prw")}) {
    f.file(name);
  }
  f.folder("vazia/mais");
  EXPECT_EQ(workspace_index::walk_folder_files(f.path(), 100),
            (Names{upper, "a-b.prw", "a.prw", "a/b.prw", "b.prw", "src/fontes/a.prw"}));
}

// Files beside folders whose names sort just before and after "/" ("+", "-" and "0"), at several
// depths: the walk gives them exactly as a sort of the whole list does.
TEST(WalkFolderFiles, FilesBesideFoldersInByteOrder) {
  Folder f;
  Names names{"a-", "a0", "a/b-", "a/b0", "a/b/c+", "a/b/c0/d", "a/b/c-", "a/b/c/e", "ab", "a-x/y",
              "z", "a/~", "a/_", "a/b/\xC3\xA7", "a/b/c/e0", "a/b/c/e-/f"};
  for (const auto& name : names) f.file(name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(workspace_index::walk_folder_files(f.path(), 100), names);
  EXPECT_EQ(workspace_index::walk_folder_files(f.path(), 5), Names(names.begin(), names.begin() + 5));
}

// The walk in pieces hands over the names of the whole walk, in its order, cut at the limit:
// a tree of 3 000 files in 60 folders over three levels comes in several pieces.
TEST(WalkFolderFiles, InPiecesAsAWhole) {
  Folder f;
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 20; ++b) {
      for (int c = 0; c < 50; ++c) {
        f.file("m" + std::to_string(a) + "/lote" + std::to_string(b) + "/f" + std::to_string(c) + ".prw");
      }
    }
  }
  f.file("m1.prw");
  f.file(".oculto/x.prw");
  const Names whole = workspace_index::walk_folder_files(f.path(), 10000);
  ASSERT_EQ(whole.size(), 3001u);
  for (std::size_t limit : {std::size_t(10000), std::size_t(3001), std::size_t(1500), std::size_t(1), std::size_t(0)}) {
    SCOPED_TRACE(limit);
    Names got;
    std::size_t pieces = 0;
    workspace_index::walk_folder_files_in_pieces(f.path(), limit, [&](Names&& piece) {
      EXPECT_FALSE(piece.empty());
      got.insert(got.end(), piece.begin(), piece.end());
      ++pieces;
    });
    EXPECT_EQ(got, Names(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(std::min(limit, whole.size()))));
    if (limit > 2048) {
      EXPECT_GT(pieces, 2u);
    }
  }
}

// Names that are not UTF-8 keep their bytes, which open the files: two folders whose names
// would print alike stay apart, each in its byte order.
TEST(WalkFolderFiles, NamesThatAreNotUtf8KeepTheirBytes) {
  if (test_support::on_windows) GTEST_SKIP() << "names on Windows are always UTF-16";
  Folder f;
  f.file("x\xE9/b");
  f.file("x\xE8/a");
  f.file("x\xE8/c");
  f.file("ok\xE9.prw");  // a Latin-1 byte, not UTF-8
  f.file("\xC3\xA7.prw");
  const Names want{"ok\xE9.prw", "x\xE8/a", "x\xE8/c", "x\xE9/b", "\xC3\xA7.prw"};
  EXPECT_EQ(workspace_index::walk_folder_files(f.path(), 10), want);
  for (const std::string& name : want) EXPECT_TRUE(fs::is_regular_file(f.path() / files::native_path(name))) << name;
}

TEST(WalkFolderFiles, SkipsHiddenNamesAndDependencyFolders) {
  Folder f;
  for (const char* name :
       {".env", ".git/config", "src/.vscode/settings.json", "src/.oculto.prw", "node_modules/x.js",
        "sub/vendor/v.prw", test_support::on_windows ? "fundo/target/t.prw" : "target/t.prw",
        "sub/__pycache__/p.pyc", "Target/ok.prw",
        "Vendor/ok.prw", "sub/target", "keep.prw"}) {
    f.file(name);
  }
  EXPECT_EQ(workspace_index::walk_folder_files(f.path(), 100),
            (Names{"Target/ok.prw", "Vendor/ok.prw", "keep.prw", "sub/target"}));
}

TEST(WalkFolderFiles, HiddenRootIsWalked) {
  Folder f;
  f.file(".raiz/a.prw");
  EXPECT_EQ(workspace_index::walk_folder_files(f.path() / ".raiz", 10), (Names{"a.prw"}));
}

TEST(WalkFolderFiles, LinksAreNeitherFollowedNorListed) {
  if (test_support::on_windows) GTEST_SKIP() << "symbolic links and junctions need a privilege on Windows";
  Folder f;
  f.file("real/a.prw");
  fs::create_directory_symlink(f.path() / "real", f.path() / "ligada");
  fs::create_symlink(f.path() / "real/a.prw", f.path() / "link.prw");
  // A loop: a link inside the folder pointing at the folder itself.
  fs::create_directory_symlink(f.path(), f.path() / "real/laco");
  EXPECT_EQ(workspace_index::walk_folder_files(f.path(), 10), (Names{"real/a.prw"}));
}

TEST(WalkFolderFiles, LimitKeepsTheSmallestNames) {
  Folder f;
  for (const char* name : {"c.prw", "z/a.prw", "a.prw", "b.prw"}) f.file(name);
  EXPECT_EQ(workspace_index::walk_folder_files(f.path(), 2), (Names{"a.prw", "b.prw"}));
  EXPECT_TRUE(workspace_index::walk_folder_files(f.path(), 0).empty());
}

TEST(WalkFolderFiles, MissingFileOrUnreadableRoots) {
  Folder f;
  f.file("a.prw");
  EXPECT_TRUE(workspace_index::walk_folder_files(f.path() / "nao-existe", 10).empty());
  EXPECT_TRUE(workspace_index::walk_folder_files(f.path() / "a.prw", 10).empty());
  f.file("fechada/b.prw");
  fs::permissions(f.path() / "fechada", fs::perms::none);
  // Root reads every folder whatever its permissions; Windows has no POSIX mode bits.
  if (!test_support::ignores_permissions() && !test_support::on_windows) {
    EXPECT_EQ(workspace_index::walk_folder_files(f.path(), 10), (Names{"a.prw"}));
  }
  fs::permissions(f.path() / "fechada", fs::perms::owner_all);
}

TEST(PathComponentsText, SplitsRelativePaths) {
  EXPECT_EQ(workspace_index::path_components_text("src/fontes/a.prw"),
            (Names{"src", "fontes", "a.prw"}));
  if (!test_support::on_windows) {
    EXPECT_EQ(workspace_index::path_components_text(files::native_path("a/\xFF\xFE")), (Names{"a", "\xFF\xFE"}));
  }
}

}  // namespace
