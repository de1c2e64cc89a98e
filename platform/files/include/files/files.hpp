// Whole-file reading and safe whole-file writing.
// Every failure is an IoError carrying the operating system's error code and message.
#pragma once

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

// Reads the whole file at `path` as bytes. Fails with the system's error (a folder fails too).
base::Result<std::string, IoError> read_file(const std::string& path);

// Replaces the content of `path` with `bytes` without ever leaving a half-written file:
// the bytes go to a temporary file in the same folder, are flushed to disk and the temporary
// file is renamed over the target. An existing target keeps its permission bits; when `path`
// is a symbolic link the file it points to is replaced and the link stays. On failure the
// target is untouched and the temporary file is removed.
base::Result<void, IoError> write_file_atomic(const std::string& path, std::string_view bytes);

}  // namespace files
