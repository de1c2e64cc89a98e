// The parts of plain-file reading that are the same on every system.
#include <filesystem>
#include <optional>
#include <string>

#include "files/files.hpp"

namespace files {

std::optional<std::string> read_plain_file(const std::filesystem::path& path, std::uintmax_t limit,
                                           Links links) {
  std::string bytes;
  auto got = read_plain_file_into(path, limit, links, bytes);
  if (!got) return std::nullopt;
  bytes.resize(*got);
  return bytes;
}

}  // namespace files
