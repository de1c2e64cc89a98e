// The Windows save when ReplaceFileW fails, with ReplaceFileW replaced by stand-ins that fail
// the ways Windows does: the target's content is never lost.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/files.hpp"
#include "files_win32_internal.hpp"
#include "path_win32_internal.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

BOOL fail_with(DWORD error) {
  ::SetLastError(error);
  return FALSE;
}

// Windows has removed the target and cannot rename the new file into its place.
BOOL WINAPI target_removed(LPCWSTR target, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
  ::DeleteFileW(target);
  return fail_with(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
}

// Windows has moved the target to another name and cannot move the new file.
BOOL WINAPI target_renamed(LPCWSTR target, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
  ::MoveFileW(target, (std::wstring(target) + L"~").c_str());
  return fail_with(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
}

// The target is held open: nothing has changed yet.
BOOL WINAPI target_busy(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
  return fail_with(ERROR_SHARING_VIOLATION);
}

// The target is gone, whatever the error says.
BOOL WINAPI target_gone_access_denied(LPCWSTR target, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
  ::DeleteFileW(target);
  return fail_with(ERROR_ACCESS_DENIED);
}

// The target is removed and a folder takes its name, so that nothing can be moved there.
BOOL WINAPI target_removed_and_blocked(LPCWSTR target, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
  ::DeleteFileW(target);
  ::CreateDirectoryW(target, nullptr);
  return fail_with(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
}

TEST(WriteFileWin32, AFailedReplacementNeverLosesTheContent) {
  struct Case {
    const char* name;
    files::detail::ReplaceFileCall replace;
    bool saved;                      // the save succeeds and a.prw holds the new bytes
    std::vector<std::string> names;  // what the folder holds afterwards ("tmp" for the temporary file)
  };
  const Case cases[] = {
      {"target removed", target_removed, true, {"a.prw"}},
      {"target renamed", target_renamed, true, {"a.prw", "a.prw~"}},
      {"target busy", target_busy, true, {"a.prw"}},
      {"target gone", target_gone_access_denied, true, {"a.prw"}},
      // The new bytes are all there is: the temporary file keeps them.
      {"nowhere to move", target_removed_and_blocked, false, {".a.prw.tmp", "a.prw"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    dir.write("a.prw", "antigo");
    auto saved = files::detail::write_file_with(dir.at("a.prw"), "novo", files::NewFile::Shared, c.replace);
    EXPECT_EQ(saved.has_value(), c.saved);
    std::vector<std::string> names;
    std::string temp_bytes;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      std::string name = files::path_text(entry.path().filename());
      if (name.starts_with(".a.prw.tmp")) {
        temp_bytes = dir.read(name);
        name = ".a.prw.tmp";
      }
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(c.saved ? dir.read("a.prw") : temp_bytes, "novo");
  }
}

// Where the system would stop at MAX_PATH (wine never does), a path reaches it in its long
// form; a short one as it is.
TEST(PathWin32, LongPathsReachTheSystemInTheirLongForm) {
  const std::wstring deep = std::wstring(300, L'x');
  struct Case {
    std::wstring path, want;
  };
  const Case cases[] = {
      {L"C:\\a\\b.prw", L"C:\\a\\b.prw"},
      {L"C:\\a\\" + deep, L"\\\\?\\C:\\a\\" + deep},
      {L"C:/a/../b/" + deep, L"\\\\?\\C:\\b\\" + deep},
      {L"\\\\server\\share\\" + deep, L"\\\\?\\UNC\\server\\share\\" + deep},
      {L"\\\\?\\C:\\" + deep, L"\\\\?\\C:\\" + deep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(files::path_text(fs::path(c.path)).substr(0, 40));
    EXPECT_EQ(files::system_path(fs::path(c.path)), c.want);
  }
  // The listing takes the long form whatever the length.
  EXPECT_EQ(files::long_form(fs::path(L"C:\\a")), L"\\\\?\\C:\\a");
}

}  // namespace
