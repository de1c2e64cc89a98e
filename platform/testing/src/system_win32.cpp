#include <windows.h>

#include <system_error>

#include "files/files.hpp"
#include "testing/system.hpp"

namespace test_support {
namespace {

std::wstring wide(const std::string& text) { return files::native_path(text).native(); }

}  // namespace

std::string missing_file_text() { return files::error_text(std::error_code(ERROR_FILE_NOT_FOUND, std::system_category())); }
std::string missing_folder_text() { return files::error_text(std::error_code(ERROR_PATH_NOT_FOUND, std::system_category())); }

std::optional<std::string> missing_file_text_in(const std::string& tag) {
  const LCID locale = ::LocaleNameToLCID(wide(tag).c_str(), 0);
  if (locale == 0) return std::nullopt;
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      ERROR_FILE_NOT_FOUND, LANGIDFROMLCID(locale), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return std::nullopt;
  std::wstring text(buffer, length);
  ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L'.')) text.pop_back();
  return files::path_text(std::filesystem::path(text));
}

std::optional<std::string> program_manifest(const std::string& program) {
  HMODULE module = ::LoadLibraryExW(wide(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return std::nullopt;
  std::optional<std::string> text;
  if (HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (bytes) text = std::string(static_cast<const char*>(bytes), ::SizeofResource(module, found));
  }
  ::FreeLibrary(module);
  return text;
}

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
