// The symbol index. A refresh runs in two parallel passes: a change check per listed source
// (file time and size against the entry held) and a re-indexing of the changed sources. Each
// source is lexed once; its tokens feed the ProtheusDoc table, the outline and the directive
// lines. The map is changed only on the calling thread, after both passes have joined.
#include "workspace-index/symbols.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <unordered_set>

#include "advpl-syntax/encoding.hpp"
#include "advpl-syntax/lexer.hpp"
#include "advpl-syntax/statements.hpp"
#include "doc-view/doc_kind.hpp"
#include "files/files.hpp"
#include "lines_internal.hpp"
#include "symbols_internal.hpp"
#include "unicode/unicode.hpp"
#include "fuzzy_internal.hpp"
#include "workspace-index/par_map.hpp"

namespace workspace_index {
namespace {

// Only the bytes a to z are changed, so multi-byte UTF-8 characters pass through whole and the
// length stays the same.
std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

// Takes the first word of the line and compares it without regard to ASCII case, so "  Static
// Function Calc()" gives "static". Anything else, including an empty line or one that opens a
// class or method, gives "function"; symbol_label therefore has to look at the kind as well.
std::string_view storage_class(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    auto d = unicode::decode_utf8(line, i);
    if (!unicode::is_white_space(d.value)) break;
    i += d.length;
  }
  std::size_t end = i;
  while (end < line.size()) {
    auto d = unicode::decode_utf8(line, end);
    if (unicode::is_white_space(d.value)) break;
    end += d.length;
  }
  std::string word = upper_ascii(line.substr(i, end - i));
  if (word == "STATIC") return "static";
  if (word == "USER") return "user";
  if (word == "MAIN") return "main";
  return "function";
}

// The lines must come from the same text as the outline item, because item.line is used as an
// index into them.
Symbol build_symbol(const advpl_syntax::OutlineItem& item, const DocTable& docs,
                    const std::vector<std::string_view>& lines, std::string_view path) {
  Symbol symbol;
  symbol.name = item.name;
  symbol.path = std::string(path);
  symbol.params = item.params;
  // The name goes through doc_key before the lookup, so the raw name must not be used here. A
  // symbol with no entry keeps its default doc.
  if (auto it = docs.find(doc_key(item.name)); it != docs.end()) symbol.doc = it->second;
  symbol.kind = item.kind;
  std::string_view line = item.line >= 1 && item.line <= lines.size() ? lines[item.line - 1] : std::string_view();
  symbol.storage = storage_class(line);
  symbol.line = item.line;
  symbol.column = item.column;
  return symbol;
}

// The doc table is built from the full token list because the documentation sits in comments; the
// grouping and the outline work on the list with comments removed.
std::vector<Symbol> analyse_source(std::string_view path, std::string_view text, bool tlpp) {
  const auto tokens = advpl_syntax::tokenize(text, tlpp);
  const DocTable docs = doc_comments_of(text, tokens);
  const auto lines = split_lines(text);
  const auto code = advpl_syntax::without_comments(tokens);
  // Directives begin with "#"; a source without one needs no statement grouping.
  std::unordered_set<std::uint32_t> directives;
  if (text.find('#') != std::string_view::npos) {
    directives = advpl_syntax::directive_lines_of(advpl_syntax::group_statements(text, code));
  }
  std::vector<Symbol> symbols;
  for (const auto& item : advpl_syntax::outline_tokens(text, code)) {
    // An outline item that starts on a directive line is dropped, so a declaration keyword inside
    // a #define does not become a symbol.
    if (directives.count(item.line) != 0) continue;
    symbols.push_back(build_symbol(item, docs, lines, path));
  }
  return symbols;
}

// An empty result means either that the stamp matches or that none could be read. In the second
// case refresh_index keeps the entry already held, as long as the path is still listed.
std::optional<FileChange> changed_file(const WorkspaceIndex& index, const std::string& path) {
  auto stamp = files::file_stamp(index.root / files::native_path(path));
  if (!stamp) return std::nullopt;
  // The time is tested for equality, not for being newer, so a file restored with an older time is
  // indexed again.
  if (auto it = index.files.find(path);
      it != index.files.end() && it->second.mtime_ns == stamp->modified_ns && it->second.size == stamp->size) {
    return std::nullopt;
  }
  // The change carries a pointer to the caller's path string, which must outlive it; in
  // refresh_index it points into the files argument.
  return FileChange{&path, stamp->modified_ns, stamp->size};
}

// An empty result leaves the map untouched, so the old stamp stays and the next refresh tries the
// file again. An entry without symbols, in contrast, replaces what was held.
std::optional<std::pair<std::string, IndexedFile>> index_file(const WorkspaceIndex& index, const FileChange& change) {
  const std::string& path = *change.path;
  const auto kind = doc_view::doc_kind(path);
  if (!doc_view::is_source_kind(kind)) return std::nullopt;
  IndexedFile entry;
  // The stored stamp is the one from the change check, taken before the read. If the file is
  // written in between, its new stamp differs from this one and the next refresh picks it up.
  entry.mtime_ns = change.mtime_ns;
  entry.size = change.size;
  const auto full = index.root / files::native_path(path);
  auto stamp = files::file_stamp(full);
  // A file over the limit gets an entry with a stamp but no symbols, so it is not tried again
  // until its time or size changes. A file of exactly the limit is still read.
  if (!stamp || stamp->size > max_index_file_size) return std::make_pair(path, std::move(entry));
  // Only plain files are read (a link to a pipe or to /dev/zero would hang or never end), and
  // never more than the limit, even if the file grew since the look.
  auto bytes = files::read_plain_file(full, max_index_file_size, files::Links::Follow);
  if (!bytes) return std::nullopt;
  auto decoded = advpl_syntax::decode_source(*bytes);
  entry.symbols = analyse_source(path, decoded.text, kind == doc_view::DocKind::Tlpp);
  return std::make_pair(path, std::move(entry));
}

// Returns how many sources were found changed, including those that then could not be read;
// dropped entries are not counted. With one source modified and another no longer listed, the
// result is 1.
std::size_t refresh_index(WorkspaceIndex& index, const std::vector<std::string>& files) {
  std::vector<const std::string*> sources;
  std::unordered_set<std::string_view> listed;
  for (const auto& file : files) {
    if (!doc_view::is_source_kind(doc_view::doc_kind(file))) continue;
    sources.push_back(&file);
    listed.insert(file);
  }
  // The list decides what stays, not the disk: an empty list clears the index.
  std::erase_if(index.files, [&](const auto& entry) { return listed.count(entry.first) == 0; });

  // The workers see the index through a const reference, since both passes read the map
  // concurrently without a lock.
  const WorkspaceIndex& view = index;
  auto checked = par_map(sources, [&](const std::string* path) { return changed_file(view, *path); });
  std::vector<FileChange> changes;
  for (auto& change : checked) {
    if (change) changes.push_back(*change);
  }
  auto entries = par_map(changes, [&](const FileChange& change) { return index_file(view, change); });
  for (auto& entry : entries) {
    // Replacing an entry destroys its old symbols, so pointers obtained from all_symbols or
    // query_symbols must not be kept across a refresh.
    if (entry) index.files.insert_or_assign(std::move(entry->first), std::move(entry->second));
  }
  return changes.size();
}

// Storage is tested before kind, which matters for a static method. Storage "user", name "Calc"
// and parameters a and b give "User Function Calc(a, b)"; a class ends after its name, without
// parentheses.
std::string symbol_label(const Symbol& symbol) {
  std::string_view label;
  if (symbol.storage == "static") {
    label = symbol.kind == "method" ? "Static Method" : "Static Function";
  } else if (symbol.storage == "user") {
    label = "User Function";
  } else if (symbol.storage == "main") {
    label = "Main Function";
  } else if (symbol.kind == "class") {
    label = "Class";
  } else if (symbol.kind == "method") {
    label = "Method";
  } else {
    label = "Function";
  }
  std::string text(label);
  text += ' ';
  text += symbol.name;
  if (symbol.kind == "class") return text;
  text += '(';
  for (std::size_t i = 0; i < symbol.params.size(); ++i) {
    if (i > 0) text += ", ";
    text += symbol.params[i];
  }
  text += ')';
  return text;
}

std::size_t total_symbols(const WorkspaceIndex& index) {
  std::size_t total = 0;
  for (const auto& [path, entry] : index_iter(index)) total += entry.symbols.size();
  return total;
}

// Symbols with the same path and line keep the order they came in. The pointers must not be null.
std::vector<const Symbol*> sort_symbols(std::vector<const Symbol*> symbols) {
  std::stable_sort(symbols.begin(), symbols.end(), [](const Symbol* a, const Symbol* b) {
    if (a->path != b->path) return a->path < b->path;
    return a->line < b->line;
  });
  return symbols;
}

std::vector<const Symbol*> all_symbols(const WorkspaceIndex& index) {
  // Sorting the entries by path and then each source's few symbols by line gives the order of
  // sort_symbols over the whole list, at the cost of one path comparison per source instead
  // of several per symbol.
  std::vector<const std::pair<const std::string, IndexedFile>*> entries;
  entries.reserve(index.files.size());
  for (const auto& entry : index_iter(index)) entries.push_back(&entry);
  // Paths are unique keys of the map, so no ties arise and a stable sort is not needed.
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  std::vector<const Symbol*> symbols;
  symbols.reserve(total_symbols(index));
  for (const auto* entry : entries) {
    const auto begin = symbols.size();
    for (const auto& symbol : entry->second.symbols) symbols.push_back(&symbol);
    // Only the part just appended is sorted: if the first source gave three symbols, the range for
    // the second starts at index 3.
    std::stable_sort(symbols.begin() + static_cast<std::ptrdiff_t>(begin), symbols.end(),
                     [](const Symbol* a, const Symbol* b) { return a->line < b->line; });
  }
  return symbols;
}

// Key i belongs to symbol i, and query_symbols relies on that. A user function "Calc" gets the key
// "U_Calc", the form in which AdvPL code calls it.
std::vector<std::string> symbol_search_keys(const std::vector<const Symbol*>& symbols) {
  std::vector<std::string> keys;
  keys.reserve(symbols.size());
  for (const auto* symbol : symbols) keys.push_back(symbol->storage == "user" ? "U_" + symbol->name : symbol->name);
  return keys;
}

std::vector<const Symbol*> query_symbols(const WorkspaceIndex& index, std::string_view query, std::size_t limit) {
  const auto sorted = all_symbols(index);
  const auto keys = symbol_search_keys(sorted);
  std::vector<const Symbol*> ranked;
  // The match index refers to keys and so equally to sorted; the result keeps the order in which
  // fuzzy_filter returns its matches.
  for (const auto& match : fuzzy_filter(query, keys, limit)) ranked.push_back(sorted[match.index]);
  return ranked;
}

}  // namespace workspace_index
