// The steps of the workspace search: the query's expression and the search of one file or
// one text, and why a file's search can stop short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "regex/regex.hpp"
#include "workspace-index/search.hpp"

namespace workspace_index {

// Why a file's search stopped short: the backtracking engine's limits, or no memory for it.
inline constexpr std::string_view backtracking_limit_reason = "limite de backtracking da expressão regular";
inline constexpr std::string_view out_of_memory_reason = "memória insuficiente";

// Files larger than this are never read.
inline constexpr std::uintmax_t max_search_file_size = 4u * 1024u * 1024u;

// The compiled expression of a query; fails with "busca vazia" or
// "expressão regular inválida: {engine message}".
base::Result<regex::Regex> build_query_regex(const SearchQuery& query);

// The decoded text of one candidate file; nothing for a symbolic link, a folder, a file over
// 4 MiB, a file that cannot be read or one holding a zero byte.
std::optional<std::string> read_search_file(const std::filesystem::path& path);

// The matches of one file (at most `limit`), or nothing when it has none and its search was
// complete, or it was skipped. Throws what reading and searching it throws (std::bad_alloc).
std::optional<FileMatches> search_file(const std::filesystem::path& root, const regex::Regex& regex,
                                       std::size_t limit, const std::string& path);

// The matches of one text and whether its search went to the end.
struct TextMatches {
  std::vector<SearchMatch> matches;
  bool complete = true;
};

// The matches of `text` (at most `limit`, at least one when there is any), as search_file
// reports them.
TextMatches search_text(std::string_view text, regex::Matcher& matcher, std::size_t limit);

}  // namespace workspace_index
