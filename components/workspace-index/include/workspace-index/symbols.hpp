// The symbol index of a workspace: the classes, methods and functions of its AdvPL/TLPP
// sources with their ProtheusDoc comments, refreshed by file time and size, ranked by fuzzy
// match against a query.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "advpl-syntax/outline.hpp"
#include "workspace-index/docs.hpp"

namespace workspace_index {

// One declaration.
struct Symbol {
  std::string name;  // as written
  std::string path;  // relative path of its source, as listed
  std::vector<std::string> params;
  std::optional<DocComment> doc;  // the ProtheusDoc block documenting the name
  std::string_view kind;          // "class", "method", "function" or "declaration" (static text)
  std::string_view storage;       // "static", "user", "main" or "function" (static text)
  std::uint32_t line = 1;
  std::uint32_t column = 1;  // in characters
};

// The symbols of one source and the file time and size they were taken at.
struct IndexedFile {
  std::vector<Symbol> symbols;  // declaration order
  std::uint64_t mtime_ns = 0;   // nanoseconds since 1970-01-01 00:00 UTC
  std::uint64_t size = 0;
};

// A source found new or changed by the change check; `path` points into the caller's list.
struct FileChange {
  const std::string* path = nullptr;
  std::uint64_t mtime_ns = 0;
  std::uint64_t size = 0;
};

// The index of one workspace folder.
struct WorkspaceIndex {
  std::filesystem::path root;
  std::unordered_map<std::string, IndexedFile> files;  // by relative path as listed
};

// Sources larger than this are indexed without symbols and never read.
inline constexpr std::uint64_t max_index_file_size = 4u * 1024u * 1024u;

// Brings `index` in line with the workspace file list `files`; returns the number of sources
// found new or changed.
std::size_t refresh_index(WorkspaceIndex& index, const std::vector<std::string>& files);

// The change of one listed source, or nothing when it is unchanged or cannot be examined.
std::optional<FileChange> changed_file(const WorkspaceIndex& index, const std::string& path);

// The new entry for one change, or nothing when the source cannot be read.
std::optional<std::pair<std::string, IndexedFile>> index_file(const WorkspaceIndex& index, const FileChange& change);

// The symbols of one decoded source text, in declaration order.
std::vector<Symbol> analyse_source(std::string_view path, std::string_view text, bool tlpp);

// The symbol of one outline item; `lines` are the source's lines (line n is entry n - 1).
Symbol build_symbol(const advpl_syntax::OutlineItem& item, const DocTable& docs,
                    const std::vector<std::string_view>& lines, std::string_view path);

// "static", "user" or "main" by the first word of a source line, "function" otherwise.
std::string_view storage_class(std::string_view line);

// The text the symbols command prints for a symbol, e.g. "Static Function Foo(a, b)".
std::string symbol_label(const Symbol& symbol);

// The number of symbols of all entries.
std::size_t total_symbols(const WorkspaceIndex& index);

// The entries of the index, in the map's own order.
inline const std::unordered_map<std::string, IndexedFile>& index_iter(const WorkspaceIndex& index) {
  return index.files;
}

// Every symbol of the index, in location order.
std::vector<const Symbol*> all_symbols(const WorkspaceIndex& index);

// At most `limit` symbols of the index, best match of `query` first.
std::vector<const Symbol*> query_symbols(const WorkspaceIndex& index, std::string_view query, std::size_t limit);

// The fuzzy-match text of each symbol: "U_" + name for user functions, the name otherwise.
std::vector<std::string> symbol_search_keys(const std::vector<const Symbol*>& symbols);

// `symbols` in location order: by path byte by byte, then line; stable.
std::vector<const Symbol*> sort_symbols(std::vector<const Symbol*> symbols);

}  // namespace workspace_index
