// The reading of ProtheusDoc blocks into a table keyed by the upper-cased documented name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "advpl-syntax/lexer.hpp"
#include "workspace-index/docs.hpp"

namespace workspace_index {

// Documented name with a-z upper-cased (other characters unchanged) -> its first block.
using DocTable = std::unordered_map<std::string, DocComment>;

// The key of a documented or declared name: ASCII a-z turned into A-Z.
std::string doc_key(std::string_view name);

// The ProtheusDoc blocks among the block comments of `src`, lexed with the TLPP flag;
// infallible, safe on any thread.
DocTable parse_doc_comments(std::string_view src, bool tlpp);

// The same over tokens already lexed from `src`.
DocTable doc_comments_of(std::string_view src, const std::vector<advpl_syntax::Token>& tokens);

// One block comment's text read as a ProtheusDoc block: its documented name and content, or
// nothing when it is not one.
std::optional<std::pair<std::string, DocComment>> parse_doc_block(std::string_view comment);

}  // namespace workspace_index
