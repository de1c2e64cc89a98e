// POSIX paths are bytes, which zentrio reads as UTF-8 text: both directions keep them as they are.
#include "files/files.hpp"

namespace files {

std::filesystem::path native_path(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

std::string path_text(const std::filesystem::path& path) { return path.native(); }

}  // namespace files
