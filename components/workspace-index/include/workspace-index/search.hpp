// The workspace text search: every occurrence of a literal text or a regular expression in
// the listed files of a folder, narrowed by globs, with line, column, length and a preview.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "regex/regex.hpp"
#include "workspace-index/walk.hpp"

namespace workspace_index {

// What to search for.
struct SearchQuery {
  std::string text;
  std::string include;  // comma-separated include globs; empty means none
  std::string exclude;  // comma-separated exclude globs; empty means none
  bool regex = false;   // `text` is a regular expression, not literal text
  bool case_sensitive = false;
  bool word = false;    // only whole words match
};

// One occurrence. Columns, lengths and preview indices count characters.
struct SearchMatch {
  std::string preview;  // an excerpt of the visible line, perhaps behind "…"
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  std::uint32_t length = 1;  // characters of the match on its visible line, at least 1
  std::uint32_t preview_start = 0;
  std::uint32_t preview_end = 0;
};

// The matches of one file, in text order; never empty when the search of the file was
// complete.
struct FileMatches {
  std::string path;  // the relative path as listed
  std::vector<SearchMatch> matches;
  bool complete = true;  // false when the search stopped short of the file's end
};

// A file whose search stopped short of its end, and why.
struct IncompleteFile {
  std::string path;
  std::string reason;
};

// The result of a workspace search.
struct SearchResults {
  std::vector<FileMatches> files;  // files with matches, in list order
  std::size_t total_matches = 0;
  std::size_t files_searched = 0;  // listed files that passed the globs
  bool truncated = false;          // the limit made the merge drop matches
  // Files whose search stopped short, in list order, among those the merge reached and
  // whose missing matches could have changed the results.
  std::vector<IncompleteFile> incomplete;
};

// Why a file's search stopped short: the backtracking engine's limits.
inline constexpr std::string_view backtracking_limit_reason = "limite de backtracking da expressão regular";

// Files larger than this are never read.
inline constexpr std::uintmax_t max_search_file_size = 4u * 1024u * 1024u;

// The compiled expression of a query; fails with "busca vazia" or
// "expressão regular inválida: {engine message}".
base::Result<regex::Regex> build_query_regex(const SearchQuery& query);

// Searches the files of `files` (relative to `root`) that pass the query's globs, keeping at
// most `limit` matches; fails only as build_query_regex does.
base::Result<SearchResults> search_workspace(const std::filesystem::path& root,
                                             const std::vector<std::string>& files,
                                             const SearchQuery& query, std::size_t limit);

// Hands the names of a list to its argument piece by piece, as they are made.
using NameFeed = std::function<void(const NamePieces&)>;

// search_workspace over the list that `list` makes, begun before that list is known. `ahead`
// (called once, on the calling thread) hands over names that the list is likely to hold, in
// byte order, piece by piece, and each piece is searched on the workers as soon as it comes;
// `list` (called once, on the calling thread, after `ahead`) then makes the list itself, sorted
// in byte order without duplicates, while the workers go on. The results are those of
// search_workspace over that list: a name handed ahead counts only where the list holds it,
// and the names of the list that were not handed ahead are searched then.
base::Result<SearchResults> search_workspace_staged(const std::filesystem::path& root, const NameFeed& ahead,
                                                    const std::function<std::vector<std::string>()>& list,
                                                    const SearchQuery& query, std::size_t limit);

// The decoded text of one candidate file; nothing for a symbolic link, a folder, a file over
// 4 MiB, a file that cannot be read or one holding a zero byte.
std::optional<std::string> read_search_file(const std::filesystem::path& path);

// The matches of one file (at most `limit`), or nothing when it has none and its search was
// complete, or it was skipped.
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
