/*
 * The Windows side of the system helpers, using the wide environment calls and converting names
 * and values from and to UTF-8 at the edges.
 */
#include <windows.h>

#include <system_error>

#include "files/files.hpp"
#include "testing/system.hpp"

namespace test_support {
namespace {

std::wstring wide(const std::string& text) { return files::native_path(text).native(); }

}  // namespace

std::string missing_file_text() { return std::error_code(ERROR_FILE_NOT_FOUND, std::system_category()).message(); }
std::string missing_folder_text() { return std::error_code(ERROR_PATH_NOT_FOUND, std::system_category()).message(); }

bool make_fifo(const std::filesystem::path&) { return false; }

bool ignores_permissions() { return false; }

void set_env(const std::string& name, const std::optional<std::string>& value) {
  ::SetEnvironmentVariableW(wide(name).c_str(), value ? wide(*value).c_str() : nullptr);
}

std::optional<std::string> get_env(const std::string& name) {
  const std::wstring key = wide(name);
  // Without a buffer the call returns the size needed, terminating null included.
  DWORD size = ::GetEnvironmentVariableW(key.c_str(), nullptr, 0);
  if (size == 0) {
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  DWORD got = ::GetEnvironmentVariableW(key.c_str(), value.data(), size);
  // Success returns the length without the null: for "abc" size is 4 and got is 3. A value that
  // grew between the calls gives got >= size, and the result is empty.
  value.resize(got < size ? got : 0);
  return files::path_text(std::filesystem::path(value));
}

}  // namespace test_support
