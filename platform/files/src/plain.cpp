// The parts of plain-file reading and of writing that are the same on every system.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "files/files.hpp"

namespace files {

PieceLook look_at_pieces(std::string_view bytes, const PieceCheck& check) {
  if (!check.look) return PieceLook::More;
  const std::size_t step = check.bytes > check.overlap ? check.bytes - check.overlap : 1;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = std::min(bytes.size(), at + check.bytes);
    const PieceLook decided = check.look(bytes.substr(at, end - at));
    if (decided != PieceLook::More || end == bytes.size()) return decided;
    at += step;
  }
}

std::optional<std::string> read_plain_file(const std::filesystem::path& path, std::uintmax_t limit,
                                           Links links) {
  std::string bytes;
  auto got = read_plain_file_into(path, limit, links, bytes);
  if (!got) return std::nullopt;
  bytes.resize(*got);
  return bytes;
}

namespace {

class ChangedCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "files"; }
  std::string message(int) const override { return "the file was changed by another writer meanwhile"; }
};

}  // namespace

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = other.handle_;
    other.handle_ = no_handle;
  }
  return *this;
}

FileLock::~FileLock() { release(); }

std::error_code changed_meanwhile() {
  static const ChangedCategory category;
  return std::error_code(1, category);
}

}  // namespace files
