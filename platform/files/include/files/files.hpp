// Whole-file reading and whole-file writing that keeps the file itself: its permissions, owner,
// links and write protection. Every failure is an IoError with the system's error code and text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "base/result.hpp"

namespace files {

// An operating-system I/O failure; to_string() is the system's own text for it.
struct IoError {
  std::error_code code;
  std::string to_string() const { return code.message(); }
};

// Who may read a file that write_file has to create.
enum class NewFile : std::uint8_t {
  Shared,     // the system's default for new files (0666 less the umask on POSIX)
  OwnerOnly,  // only its owner (0600 on POSIX): the file holds secrets such as tokens
};

// Reads the whole file at `path` as bytes. Fails with the system's error (a folder fails too).
base::Result<std::string, IoError> read_file(const std::string& path);

// Replaces the content of `path` with `bytes`, writing through symbolic links, and keeps the
// file as its owner left it:
// - a target its user may not write fails with "Permission denied" and stays untouched;
// - normally the bytes go to a temporary file in the target's folder, which has the target's
//   permissions (`new_file` when there is no target yet, never wider) and owner from the
//   start, and is renamed over the target: a failure leaves the target as it was;
// - when that would lose something (another hard link, an owner or group that cannot be
//   given, a folder where no file can be made), the bytes are written over the target in
//   place, which a failure halfway can leave partly written.
// On Windows the same holds through ReplaceFileW or an in-place write.
base::Result<void, IoError> write_file(const std::string& path, std::string_view bytes,
                                       NewFile new_file = NewFile::Shared);

}  // namespace files
