// Helpers shared by the component's sources: text trimming and quoting, document writing.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "tds/error.hpp"

namespace tds {

// The text without Unicode White_Space at both ends (ASCII blanks only when it is not UTF-8).
std::string_view trim_text(std::string_view text);

// The text between double quotes with '"', '\' and control characters escaped.
std::string debug_quoted(std::string_view text);

// Creates the missing parent folders of `path`, then replaces the file with `text` through a
// temporary file; the old file stays whole when anything fails. Fails with Io.
base::Result<void, TdsError> write_document(const std::string& path, std::string_view text);

}  // namespace tds
