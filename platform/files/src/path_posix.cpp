// POSIX paths are bytes, which zentrio reads as UTF-8 text: both directions keep them as they are.
// Error texts are the C library's, which zentrio never switches from its "C" locale.
#include "files/files.hpp"

#include "unicode/unicode.hpp"

namespace files {

std::filesystem::path native_path(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

std::string path_text(const std::filesystem::path& path) { return path.native(); }

std::string error_text(const std::error_code& code) { return unicode::lossy_utf8(code.message()); }

}  // namespace files
