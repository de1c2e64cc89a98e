// Windows implementation of whole-file reading and of the temporary-file-and-rename write.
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

base::Result<void, IoError> write_file_atomic(const std::string& path, std::string_view bytes) {
  std::error_code ec;
  auto target = widen(path);
  if (std::filesystem::is_symlink(target, ec)) {
    auto link = std::filesystem::read_symlink(target, ec);
    if (ec) return base::fail(IoError{ec});
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  auto temp = target;
  temp += L".zentrio-tmp";
  HANDLE handle = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return base::fail(last_error());
  bool ok = true;
  while (ok && !bytes.empty()) {
    DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    ok = ::WriteFile(handle, bytes.data(), chunk, &written, nullptr) != 0;
    bytes.remove_prefix(written);
  }
  ok = ok && ::FlushFileBuffers(handle) != 0;
  IoError error = last_error();
  ::CloseHandle(handle);
  if (ok && ::MoveFileExW(temp.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
    return {};
  if (ok) error = last_error();
  ::DeleteFileW(temp.c_str());
  return base::fail(error);
}

}  // namespace files
