// The pieces of a forge request: its API base address and its authorization header.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "git-graph/forge.hpp"

namespace git_graph {

// The API base address of the forge, without a trailing "/".
std::string forge_api_base(const ForgeApi& api);

// The authorization header for the token; none without a token.
std::optional<std::pair<std::string, std::string>> forge_auth_header(const ForgeApi& api);

}  // namespace git_graph
