// Bounded whole-file reading for the search and the symbol index: only plain files, never
// more than a size limit, never waiting on a named pipe or reading a device without end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace workspace_index {

// Whether a symbolic link at the path itself is skipped or followed to its target.
enum class Links : unsigned char { Skip, Follow };

// The bytes of the plain file at `path` when it holds at most `limit` bytes; nothing for a
// skipped link, a folder, a pipe, a device or any other kind of entry, a larger file or a
// failed read.
std::optional<std::string> read_plain_file(const std::filesystem::path& path, std::uintmax_t limit, Links links);

}  // namespace workspace_index
