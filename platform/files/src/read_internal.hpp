// The one bounded read under read_file, read_plain_file and read_plain_file_into; each system
// gives its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.hpp"
#include "files/files.hpp"

namespace files::detail {

// Reads the entry at `path` into the start of `buffer`, which it grows when the entry needs more
// room and never shrinks, and gives the number of bytes read. Refuses a link at the path itself
// with Links::Skip, what `kinds` leaves out, and more than `limit` bytes (see files.hpp).
base::Result<std::size_t, IoError> read_bounded(const std::filesystem::path& path, std::uintmax_t limit,
                                                Links links, FileKinds kinds, std::string& buffer);

}  // namespace files::detail
