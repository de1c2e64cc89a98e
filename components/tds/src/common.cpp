#include <cstdint>
#include <filesystem>

#include "common_internal.hpp"
#include "tds/server.hpp"
#include "files/files.hpp"
#include "jsonc_internal.hpp"
#include "unicode/unicode.hpp"

namespace tds {
namespace {

// The most bytes read of a configuration file.
constexpr std::uintmax_t max_config_size = std::uintmax_t{16} << 20;

}  // namespace

base::Result<std::optional<json::Document>, TdsError> read_config_document(const std::string& path) {
  std::error_code ec;
  auto status = std::filesystem::status(files::native_path(path), ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return std::nullopt;
  // Only a plain file of a configuration's size: the command finds launch.json in a workspace
  // and servers.json in the user's folder, where a pipe or a link to a device must not hang it.
  auto bytes = files::read_file(path, max_config_size, files::FileKinds::Plain);
  if (!bytes) {
    const std::error_code& code = bytes.error().code;
    if (code == files::ReadRefusal::TooLarge || code == files::ReadRefusal::NotPlain) {
      return base::fail(TdsError::parse(path, code.message()));
    }
    return base::fail(TdsError::io(code));
  }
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
