// Lossy UTF-8 decoding of git's output: names, subjects and messages come from the repository
// as bytes, and the system's text is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace git_graph::detail {

// `bytes` as UTF-8, each invalid sequence (its maximal valid prefix) replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// The same for an owned text, handed back without a copy when it is already valid.
std::string lossy_utf8(std::string&& bytes);

}  // namespace git_graph::detail
