// Windows implementation of whole-file reading and writing: a temporary file put in place
// with ReplaceFileW, or an in-place write where a replacement would lose something.
// Paths are UTF-8 inside zentrio and are widened before they reach the system. Failures carry
// the system's own error code, so each is shown with its own message.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "files/files.hpp"

namespace files {
namespace {

std::filesystem::path widen(const std::string& path) { return native_path(path); }

IoError last_error() {
  return IoError{std::error_code(static_cast<int>(::GetLastError()), std::system_category())};
}

bool write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (::WriteFile(handle, bytes.data(), chunk, &written, nullptr) == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// ".{name}.tmp-{process}-{counter}-{clock}-{attempt}" beside the target: unique among
// processes, among the saves of one process and across runs.
std::filesystem::path temporary_name(const std::filesystem::path& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::wstring name = L".";
  name += target.filename().native();
  name += L".tmp";
  for (unsigned long long part : {static_cast<unsigned long long>(::GetCurrentProcessId()),
                                  static_cast<unsigned long long>(counter++), ticks % 1000000,
                                  static_cast<unsigned long long>(attempt)}) {
    name += L'-';
    name += std::to_wstring(part);
  }
  return target.parent_path() / name;
}

// The number of names of an existing file; 1 when it cannot be learned.
DWORD link_count(const std::filesystem::path& target) {
  HANDLE handle = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 1;
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD links = ::GetFileInformationByHandle(handle, &info) != 0 ? info.nNumberOfLinks : 1;
  ::CloseHandle(handle);
  return links;
}

// Writes over the file itself, so its owner, access list and other names stay. Not atomic.
base::Result<void, IoError> write_in_place(const std::filesystem::path& target, std::string_view bytes) {
  HANDLE handle = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return base::fail(last_error());
  bool ok = write_all(handle, bytes) && ::FlushFileBuffers(handle) != 0;
  IoError error = last_error();
  ::CloseHandle(handle);
  if (!ok) return base::fail(error);
  return {};
}

}  // namespace

base::Result<std::string, IoError> read_file(const std::string& path) {
  const auto native = widen(path);
  HANDLE handle = ::CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    IoError error = last_error();
    // Opening a folder as a file is refused as access denied; say what it is instead.
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return base::fail(IoError{std::make_error_code(std::errc::is_a_directory)});
    return base::fail(error);
  }
  std::string bytes;
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(handle, &size) != 0 && size.QuadPart > 0)
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[1 << 16];
  for (;;) {
    DWORD n = 0;
    if (::ReadFile(handle, buffer, sizeof buffer, &n, nullptr) == 0) {
      IoError error = last_error();
      ::CloseHandle(handle);
      return base::fail(error);
    }
    if (n == 0) break;
    bytes.append(buffer, n);
  }
  ::CloseHandle(handle);
  return bytes;
}

base::Result<void, IoError> write_file(const std::string& path, std::string_view bytes, NewFile new_file) {
  // A new file takes the inherited access list of its folder; under the user's profile only
  // the user may read it, which is what NewFile::OwnerOnly asks for.
  (void)new_file;
  std::error_code ec;
  auto target = widen(path);
  if (std::filesystem::is_symlink(target, ec)) {
    auto link = std::filesystem::read_symlink(target, ec);
    if (ec) return base::fail(IoError{ec});
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return base::fail(IoError{std::make_error_code(std::errc::is_a_directory)});
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
      return base::fail(IoError{std::make_error_code(std::errc::permission_denied)});
    if (link_count(target) > 1) return write_in_place(target, bytes);
  }

  // A fresh name each time: one left behind by a crash never blocks a later save.
  std::filesystem::path temp;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temp = temporary_name(target, attempt);
    handle = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) break;
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
    // A folder the user may not write: the file itself may still be written.
    if (exists && error == ERROR_ACCESS_DENIED) return write_in_place(target, bytes);
    return base::fail(IoError{std::error_code(static_cast<int>(error), std::system_category())});
  }
  if (handle == INVALID_HANDLE_VALUE)
    return base::fail(IoError{std::error_code(ERROR_FILE_EXISTS, std::system_category())});
  bool ok = write_all(handle, bytes) && ::FlushFileBuffers(handle) != 0;
  IoError error = last_error();
  ::CloseHandle(handle);
  if (ok) {
    // ReplaceFileW keeps the target's owner, access list and attributes.
    ok = exists ? ::ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                 nullptr, nullptr) != 0
                : ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    if (ok) return {};
    error = last_error();
    ::DeleteFileW(temp.c_str());
    if (exists) return write_in_place(target, bytes);
    return base::fail(error);
  }
  ::DeleteFileW(temp.c_str());
  return base::fail(error);
}

}  // namespace files
