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
#include <vector>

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

// The index of one workspace folder.
struct WorkspaceIndex {
  std::filesystem::path root;
  std::unordered_map<std::string, IndexedFile> files;  // by relative path as listed
};

// Brings `index` in line with the workspace file list `files`; returns the number of sources
// found new or changed.
std::size_t refresh_index(WorkspaceIndex& index, const std::vector<std::string>& files);

// The text the symbols command prints for a symbol, e.g. "Static Function Foo(a, b)".
std::string symbol_label(const Symbol& symbol);

// The number of symbols of all entries.
std::size_t total_symbols(const WorkspaceIndex& index);

// Every symbol of the index, in location order.
std::vector<const Symbol*> all_symbols(const WorkspaceIndex& index);

// At most `limit` symbols of the index, best match of `query` first.
std::vector<const Symbol*> query_symbols(const WorkspaceIndex& index, std::string_view query, std::size_t limit);

}  // namespace workspace_index
