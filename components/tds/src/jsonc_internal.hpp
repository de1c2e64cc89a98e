// JSON with comments and trailing commas, as the editor writes its configuration files,
// turned into plain JSON text for the JSON reader.
#pragma once

#include <string>
#include <string_view>

namespace tds {

// Drops line and block comments outside strings, then every comma that only blanks separate
// from a closing ']' or '}'. Never fails: malformed input is left for the JSON reader.
std::string strip_jsonc(std::string_view text);

}  // namespace tds
