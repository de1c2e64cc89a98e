// Helpers shared by the commands on one file.
#include <filesystem>

#include "cli.hpp"
#include "files/files.hpp"
#include "unicode/unicode.hpp"

namespace zentrio_cli {

std::string path_error_text(std::string_view path, std::string_view error) {
  std::string text(path);
  text += ": ";
  text += error;
  return text;
}

std::string source_io_error_text(std::string_view path, const std::error_code& code) {
  return path_error_text(path, advpl_syntax::SourceIoError{files::error_text(code)}.to_string());
}

base::Result<std::string> read_named_file(const std::string& path) {
  auto bytes = files::read_file(path, max_named_file_size, files::FileKinds::Any);
  if (!bytes) return base::fail(source_io_error_text(path, bytes.error().code));
  return std::move(*bytes);
}

base::Result<advpl_syntax::DecodedSource> read_source_text(const std::string& path) {
  auto bytes = read_named_file(path);
  if (!bytes) return base::fail(std::move(bytes).error());
  return advpl_syntax::decode_source(std::move(*bytes));
}

base::Status require_utf8_argument(std::string_view value, std::string_view name) {
  if (unicode::is_well_formed_utf8(value)) return {};
  return base::fail(std::string(name) + " não é texto UTF-8 válido");
}

bool is_tlpp_path(std::string_view path) {
  // "/" everywhere, and the system's own separator where it is another ("\\" on Windows).
  constexpr auto native = static_cast<char>(std::filesystem::path::preferred_separator);
  constexpr std::string_view separators = native == '/' ? std::string_view("/") : std::string_view("/\\");
  // Trailing separators do not end the final component ("a.tlpp/" names a.tlpp).
  size_t last = path.find_last_not_of(separators);
  if (last == std::string_view::npos) return false;
  path = path.substr(0, last + 1);
  size_t slash = path.find_last_of(separators);
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A leading dot with no other dot (".tlpp") starts a hidden name, not an extension.
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return name.substr(dot + 1) == "tlpp";
}

}  // namespace zentrio_cli
