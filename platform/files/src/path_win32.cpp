// Windows paths are UTF-16. std::filesystem::path converts narrow text through the ANSI code
// page, which would garble every non-ASCII name, so both directions go through UTF-8 here.
#include <windows.h>

#include "files/files.hpp"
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

}  // namespace files
