#include <charconv>
#include <cstdint>
#include <filesystem>

#include "common_internal.hpp"
#include "files/files.hpp"
#include "unicode/unicode.hpp"

namespace tds {

std::string_view trim_text(std::string_view text) {
  if (unicode::is_well_formed_utf8(text)) return unicode::trim(text);
  constexpr std::string_view BLANKS = " \t\n\v\f\r";
  size_t first = text.find_first_not_of(BLANKS);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(BLANKS);
  return text.substr(first, last - first + 1);
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char buffer[8];
          auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned>(byte), 16).ptr;
          out += "\\u{" + std::string(buffer, end) + "}";
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

base::Result<void, TdsError> write_document(const std::string& path, std::string_view text) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return base::fail(TdsError::io(ec));
  }
  auto written = files::write_file_atomic(path, text);
  if (!written) return base::fail(TdsError::io(written.error().code));
  return {};
}

}  // namespace tds
