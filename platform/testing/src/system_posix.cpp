#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "files/files.hpp"
#include "testing/system.hpp"

namespace test_support {

std::string missing_file_text() { return files::error_text(std::error_code(ENOENT, std::generic_category())); }
std::string missing_folder_text() { return missing_file_text(); }

std::optional<std::string> missing_file_text_in(const std::string&) { return std::nullopt; }

std::optional<std::string> program_manifest(const std::string&) { return std::nullopt; }

bool make_fifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool ignores_permissions() { return ::geteuid() == 0; }

void set_env(const std::string& name, const std::optional<std::string>& value) {
  // The 1 replaces a value already set.
  if (value) ::setenv(name.c_str(), value->c_str(), 1);
  else ::unsetenv(name.c_str());
}

std::optional<std::string> get_env(const std::string& name) {
  const char* value = ::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace test_support
