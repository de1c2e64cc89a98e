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
  std::string stopped;  // why the search stopped short of the file's end; empty when it did not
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

// Searches the files of `files` (relative to `root`) that pass the query's globs, keeping at
// most `limit` matches; fails with "busca vazia" or "expressão regular inválida: {message}".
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

}  // namespace workspace_index
