// Windows paths are UTF-16. std::filesystem::path converts narrow text through the ANSI code
// page, which would garble every non-ASCII name, so both directions go through UTF-8 here. The
// system's error texts take the same way: the C++ library's message() gives them in the ANSI
// code page, while the console and the programs reading our output expect UTF-8.
#include <windows.h>

#include "files/files.hpp"
#include "path_win32_internal.hpp"
#include "unicode/unicode.hpp"

namespace files {

std::filesystem::path native_path(std::string_view text) {
  if (text.empty()) return {};
  // Each ill-formed part becomes U+FFFD here, as everywhere else in zentrio; the system's own
  // conversion replaces them in its own way (and wine in yet another).
  const std::string utf8 = unicode::lossy_utf8(text);
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return std::filesystem::path(std::move(wide));
}

std::string path_text(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  if (wide.empty()) return {};
  // Without WC_ERR_INVALID_CHARS an unpaired surrogate becomes U+FFFD.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                        nullptr);
  return text;
}

std::wstring long_form(const std::filesystem::path& path) {
  const std::wstring& given = path.native();
  if (given.empty()) return {};
  if (given.starts_with(L"\\\\?\\") || given.starts_with(L"\\\\.\\")) return given;
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (size == 0) return {};
    if (size < full.size()) {
      full.resize(size);
      break;
    }
    full.resize(size);
  }
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring system_path(const std::filesystem::path& path) {
  // A folder's own path may take no more than MAX_PATH less the 12 characters of an 8.3 name.
  if (path.native().size() < MAX_PATH - 12) return path.native();
  std::wstring full = long_form(path);
  return full.empty() ? path.native() : full;
}

std::string error_text(const std::error_code& code) {
  // Other categories (std::errc) come from the C library, in ASCII.
  if (code.category() != std::system_category()) return unicode::lossy_utf8(code.message());
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code.value()), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return unicode::lossy_utf8(code.message());
  std::wstring text(buffer, length);
  ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  if (text.ends_with(L'.')) text.pop_back();
  return path_text(std::filesystem::path(std::move(text)));
}

}  // namespace files
