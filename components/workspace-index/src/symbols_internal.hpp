// The steps of the symbol index: the change check and the indexing of one source, the
// symbols of one text, and the search keys and location order of the ranking.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "advpl-syntax/outline.hpp"
#include "docs_internal.hpp"
#include "workspace-index/docs.hpp"
#include "workspace-index/symbols.hpp"

namespace workspace_index {

// A source found new or changed by the change check; `path` points into the caller's list.
struct FileChange {
  const std::string* path = nullptr;
  std::uint64_t mtime_ns = 0;
  std::uint64_t size = 0;
};

// Sources larger than this are indexed without symbols and never read.
inline constexpr std::uint64_t max_index_file_size = 4u * 1024u * 1024u;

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

// The entries of the index, in the map's own order.
inline const std::unordered_map<std::string, IndexedFile>& index_iter(const WorkspaceIndex& index) {
  return index.files;
}

// The fuzzy-match text of each symbol: "U_" + name for user functions, the name otherwise.
std::vector<std::string> symbol_search_keys(const std::vector<const Symbol*>& symbols);

// `symbols` in location order: by path byte by byte, then line; stable.
std::vector<const Symbol*> sort_symbols(std::vector<const Symbol*> symbols);

}  // namespace workspace_index
