// The parts of reading and of writing that are the same on every system: the refusals of the
// bounded read and read_file over it, the look at a file in pieces, the lock's moves and the
// error of a file changed meanwhile.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "files/files.hpp"
#include "read_internal.hpp"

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

namespace {

class RefusalCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "files"; }
  std::string message(int value) const override {
    switch (static_cast<ReadRefusal>(value)) {
      case ReadRefusal::TooLarge: return "arquivo grande demais";
      case ReadRefusal::NotPlain: return "não é um arquivo comum";
    }
    return "leitura recusada";
  }
};

}  // namespace

std::error_code make_error_code(ReadRefusal refusal) {
  static const RefusalCategory category;
  return {static_cast<int>(refusal), category};
}

base::Result<std::string, IoError> read_file(const std::string& path, std::uintmax_t limit, FileKinds kinds) {
  std::string bytes;
  auto got = detail::read_bounded(native_path(path), limit, Links::Follow, kinds, bytes);
  if (!got) return base::fail(got.error());
  bytes.resize(*got);
  return bytes;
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
