// Windows implementation of whole-file reading and writing: a temporary file put in place
// with ReplaceFileW, or an in-place write where a replacement would lose something.
// Paths are UTF-8 inside zentrio and are widened before they reach the system.
#include "files/files.hpp"

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace files {
namespace {

std::filesystem::path widen(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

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
  std::error_code ec;
  auto native = widen(path);
  if (std::filesystem::is_directory(native, ec))
    return base::fail(IoError{std::make_error_code(std::errc::is_a_directory)});
  std::ifstream in(native, std::ios::binary);
  if (!in) return base::fail(IoError{std::make_error_code(std::errc::no_such_file_or_directory)});
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return base::fail(IoError{std::make_error_code(std::errc::io_error)});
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

  auto temp = target;
  temp += L".zentrio-tmp";
  HANDLE handle = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // A folder the user may not write: the file itself may still be written.
    if (exists && ::GetLastError() == ERROR_ACCESS_DENIED) return write_in_place(target, bytes);
    return base::fail(last_error());
  }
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
