#include <charconv>
#include <cstdint>
#include <filesystem>

#include "common_internal.hpp"
#include "tds/server.hpp"
#include "files/files.hpp"
#include "jsonc_internal.hpp"
#include "unicode/unicode.hpp"

namespace tds {

std::string debug_quoted(std::string_view text) {
  auto hex = [](std::uint32_t value) {
    char buffer[16];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    return std::string(buffer, end);
  };
  auto printable = [](char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    // Format and separator characters that would be invisible or move the cursor.
    if (c == 0xAD || c == 0x61C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
        (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
        (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE000 && c <= 0xF8FF))
      return false;
    return true;
  };
  const bool well_formed = unicode::is_well_formed_utf8(text);
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    if (!well_formed && static_cast<unsigned char>(text[i]) >= 0x80) {
      // A byte that is not part of a character of the text.
      out += "\\x{" + hex(static_cast<unsigned char>(text[i])) + "}";
      ++i;
      continue;
    }
    unicode::Decoded d = unicode::decode_utf8(text, i);
    char32_t c = d.value;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case 0: out += "\\0"; break;
      default:
        if (printable(c)) {
          out.append(text.substr(i, d.length));
        } else {
          out += "\\u{" + hex(static_cast<std::uint32_t>(c)) + "}";
        }
    }
    i += d.length;
  }
  out += '"';
  return out;
}

base::Result<std::optional<json::Document>, TdsError> read_config_document(const std::string& path) {
  std::error_code ec;
  auto status = std::filesystem::status(files::native_path(path), ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return std::nullopt;
  auto bytes = files::read_file(path);
  if (!bytes) return base::fail(TdsError::io(bytes.error().code));
  if (!unicode::is_well_formed_utf8(*bytes)) {
    return base::fail(TdsError::io("stream did not contain valid UTF-8"));
  }
  auto document = json::Document::parse(strip_jsonc(*bytes));
  if (!document) return base::fail(TdsError::parse(path, document.error().to_string()));
  return std::optional<json::Document>(std::move(*document));
}

base::Result<void, TdsError> make_parent_folders(const std::string& path) {
  std::filesystem::path parent = files::native_path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return base::fail(TdsError::io(ec));
  }
  return {};
}

files::FileLock lock_for_loading(const std::string& path) {
  auto lock = files::lock_file(path, files::LockMode::Shared);
  return lock ? std::move(*lock) : files::FileLock();
}

TdsError changed_by_others(const std::string& path) {
  return TdsError::message(files::path_text(files::native_path(path)) +
                           " foi alterado por outro programa a cada uma das " + std::to_string(update_attempts) +
                           " tentativas de gravação; nada foi gravado");
}

base::Result<void, TdsError> write_document(const std::string& path, std::string_view text,
                                            files::NewFile new_file) {
  if (auto made = make_parent_folders(path); !made) return made;
  auto written = files::write_file(path, text, new_file);
  if (!written) return base::fail(TdsError::io(written.error().code));
  return {};
}

}  // namespace tds
