// The workspace search. The globs narrow the file list, each remaining file is searched on a
// worker thread (par_map) with its own matcher over the shared compiled expression, and the
// per-file results are merged in list order under the match limit.
//
// Within a file the matches come in text order, so the line number, the start of the line
// and the character count up to the match are carried forward from the previous match
// instead of being counted from the top each time; a 4 MiB single-line file with thousands of
// matches therefore costs one pass over the text, not one pass per match.
#include "workspace-index/search.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>


#include "advpl-syntax/encoding.hpp"
#include "files/files.hpp"
#include "unicode/unicode.hpp"
#include "workspace-index/glob.hpp"
#include "workspace-index/par_map.hpp"

namespace workspace_index {
namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // U+2026
constexpr std::size_t window_lead_limit = 61;  // matches from this column index are re-centred
constexpr std::size_t window_before = 40;
constexpr std::size_t window_width = 220;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t count_chars(std::string_view text, std::size_t begin, std::size_t end) {
  std::size_t n = 0;
  for (std::size_t i = begin; i < end; ++i) n += is_continuation(text[i]) ? 0 : 1;
  return n;
}

// The byte offset `chars` characters after `from`, no further than `limit`.
std::size_t advance_chars(std::string_view text, std::size_t from, std::size_t chars, std::size_t limit) {
  std::size_t i = from;
  while (chars > 0 && i < limit) {
    ++i;
    while (i < limit && is_continuation(text[i])) ++i;
    --chars;
  }
  return i;
}

// The byte offset `chars` characters before `from`, no further back than `limit`.
std::size_t retreat_chars(std::string_view text, std::size_t from, std::size_t chars, std::size_t limit) {
  std::size_t i = from;
  while (chars > 0 && i > limit) {
    --i;
    while (i > limit && is_continuation(text[i])) --i;
    --chars;
  }
  return i;
}

std::uint32_t to_u32(std::size_t n) {
  return n > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(n);
}

// What is known about the line of the previous match.
struct LineState {
  std::size_t scanned = 0;      // line feeds before this offset are counted
  std::size_t line = 1;
  std::size_t start = 0;        // byte offset of the line's first character
  std::size_t end = 0;          // byte offset of its line feed (or the text's end)
  std::size_t visible_end = 0;  // `end` without the carriage returns before it
  std::size_t chars = 0;        // characters of the visible line (n)
  std::size_t first_text = 0;   // index of the first character that is not white space (f)
  std::size_t first_text_byte = 0;
  std::size_t counted_byte = 0;  // a byte offset in the line ...
  std::size_t counted_chars = 0;  // ... and the characters before it
  bool known = false;
};

void enter_line(std::string_view text, std::size_t pos, LineState& st) {
  // Count the line feeds between the last position seen and `pos`.
  const char* base = text.data();
  std::size_t i = st.scanned;
  while (i < pos) {
    const void* lf = std::memchr(base + i, '\n', pos - i);
    if (lf == nullptr) break;
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - base);
    ++st.line;
    st.start = at + 1;
    st.known = false;
    i = at + 1;
  }
  st.scanned = pos;
  if (st.known) return;
  st.known = true;
  const void* lf = std::memchr(base + st.start, '\n', text.size() - st.start);
  st.end = lf == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - base);
  st.visible_end = st.end;
  while (st.visible_end > st.start && text[st.visible_end - 1] == '\r') --st.visible_end;
  st.chars = count_chars(text, st.start, st.visible_end);
  st.first_text = 0;
  std::size_t b = st.start;
  while (b < st.visible_end) {
    auto d = unicode::decode_utf8(text, b);
    if (!unicode::is_white_space(d.value)) break;
    b += d.length;
    ++st.first_text;
  }
  st.first_text_byte = b;
  st.counted_byte = st.start;
  st.counted_chars = 0;
}

SearchMatch measure(std::string_view text, const regex::Match& m, LineState& st) {
  enter_line(text, m.start, st);
  const std::size_t ms = std::min(m.start, st.visible_end);
  const std::size_t me = std::max(ms, std::min(m.end, st.visible_end));
  if (ms < st.counted_byte) {
    st.counted_byte = st.start;
    st.counted_chars = 0;
  }
  st.counted_chars += count_chars(text, st.counted_byte, ms);
  st.counted_byte = ms;

  const std::size_t c = st.counted_chars;
  std::size_t length = count_chars(text, ms, me);
  if (length == 0) length = 1;
  const std::size_t n = st.chars;
  const std::size_t f = st.first_text;

  std::size_t s;
  std::size_t s_byte;
  if (c < window_lead_limit) {
    if (f <= c) {
      s = f;
      s_byte = st.first_text_byte;
    } else {
      s = c;
      s_byte = ms;
    }
  } else {
    s = c - window_before;
    s_byte = retreat_chars(text, ms, window_before, st.start);
  }
  std::size_t e = std::min(s + window_width, n);
  e = std::max(e, c + length);
  e = std::min(e, n);
  const std::size_t e_byte = advance_chars(text, s_byte, e - s, st.visible_end);

  SearchMatch out;
  const bool cut_front = f < s;
  if (cut_front) out.preview = ellipsis;
  out.preview.append(text.substr(s_byte, e_byte - s_byte));
  out.line = to_u32(st.line);
  out.column = to_u32(c + 1);
  out.length = to_u32(length);
  out.preview_start = to_u32(c - s + (cut_front ? 1 : 0));
  out.preview_end = to_u32(out.preview_start + length);
  return out;
}

// The UTF-8 form of every byte read as Windows-1252, taken from decode_source itself (a lone
// byte above 0x7F is never well-formed UTF-8, so it decodes through that table).
struct Windows1252Table {
  std::array<std::array<char, 3>, 128> utf8{};
  std::array<unsigned char, 128> length{};
  Windows1252Table() {
    for (int b = 0x80; b < 0x100; ++b) {
      std::string text = advpl_syntax::decode_source(std::string(1, static_cast<char>(b))).text;
      auto& slot = utf8[static_cast<std::size_t>(b - 0x80)];
      std::size_t n = std::min<std::size_t>(text.size(), slot.size());
      std::memcpy(slot.data(), text.data(), n);
      length[static_cast<std::size_t>(b - 0x80)] = static_cast<unsigned char>(n);
    }
  }
};

// decode_source's text where it differs from the bytes: nothing for well-formed UTF-8 without a
// byte order mark, which is its own text. Windows-1252, whose per-byte decoding dominates a
// search over such files, goes through a table.
std::optional<std::string> decode_search_text(std::string_view bytes) {
  if (bytes.starts_with(unicode::byte_order_mark)) return advpl_syntax::decode_source(bytes).text;
  if (unicode::is_well_formed_utf8(bytes)) return std::nullopt;
  static const Windows1252Table table;  // immutable once built; the build is thread-safe
  std::string text(bytes.size() * 3, '\0');
  char* out = text.data();
  const char* in = bytes.data();
  const char* const end = in + bytes.size();
  while (in < end) {
    // Runs of ASCII, the bulk of any source, are copied eight bytes at a time.
    if (end - in >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, in, 8);
      if ((chunk & 0x8080808080808080ULL) == 0) {
        std::memcpy(out, in, 8);
        in += 8;
        out += 8;
        continue;
      }
    }
    auto b = static_cast<unsigned char>(*in++);
    if (b < 0x80) {
      *out++ = static_cast<char>(b);
      continue;
    }
    const std::size_t i = static_cast<std::size_t>(b - 0x80);
    std::memcpy(out, table.utf8[i].data(), 3);
    out += table.length[i];
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

// Where the merge of the per-file results is bound to stop: the first file at which the
// matches of it and of every file before it exceed the limit. Written by the workers as files
// finish, in any order; every value it holds is a bound that later updates only lower.
class CutFinder {
 public:
  CutFinder(std::size_t files, std::size_t limit)
      : limit_(limit), counts_(files), blocks_((files + block_size - 1) / block_size) {}

  // True when the file at `index` comes after the known cut.
  bool beyond(std::size_t index) const { return index > cut_.load(std::memory_order_relaxed); }

  // Records that the file at `index` has `matches` matches, and lowers the cut to it when the
  // files up to it now hold more than the limit.
  void found(std::size_t index, std::size_t matches) {
    if (matches == 0) return;
    counts_[index].store(matches, std::memory_order_relaxed);
    const std::size_t block = index / block_size;
    blocks_[block].fetch_add(matches, std::memory_order_relaxed);
    std::size_t sum = 0;
    for (std::size_t b = 0; b < block && sum <= limit_; ++b) sum += blocks_[b].load(std::memory_order_relaxed);
    for (std::size_t i = block * block_size; i <= index && sum <= limit_; ++i) {
      sum += counts_[i].load(std::memory_order_relaxed);
    }
    if (sum <= limit_) return;
    std::size_t known = cut_.load(std::memory_order_relaxed);
    while (index < known && !cut_.compare_exchange_weak(known, index, std::memory_order_relaxed)) {
    }
  }

 private:
  static constexpr std::size_t block_size = 256;
  const std::size_t limit_;
  std::vector<std::atomic<std::size_t>> counts_;
  std::vector<std::atomic<std::size_t>> blocks_;
  std::atomic<std::size_t> cut_{SIZE_MAX};
};

}  // namespace

base::Result<regex::Regex> build_query_regex(const SearchQuery& query) {
  if (query.text.empty()) return base::fail(std::string("busca vazia"));
  std::string pattern = query.text;
  regex::Options options;
  options.literal = !query.regex;
  // Literal text takes its word boundaries from the matcher, which checks both ends of each
  // occurrence; a regular expression needs them inside, where a shorter or longer match at
  // the same place may still meet them.
  if (query.word && query.regex) pattern = "\\b(?:" + pattern + ")\\b";
  options.whole_words = query.word && !query.regex;
  options.case_insensitive = !query.case_sensitive;
  options.multi_line = true;
  // Subjects are decoded sources, always well-formed UTF-8.
  options.valid_utf_subjects = true;
  auto compiled = regex::Regex::compile(pattern, options);
  if (!compiled) return base::fail("expressão regular inválida: " + compiled.error());
  return std::move(compiled).value();
}

namespace {

// The decoded text of a file's bytes; nothing for a file holding a zero byte.
std::optional<std::string> search_text_of(std::string bytes) {
  // A zero byte decodes to U+0000 in all three encodings, so binaries are known before decoding.
  if (std::memchr(bytes.data(), 0, bytes.size()) != nullptr) return std::nullopt;
  auto decoded = decode_search_text(bytes);
  if (decoded) return std::move(*decoded);
  return bytes;
}

}  // namespace

std::optional<std::string> read_search_file(const std::filesystem::path& path) {
  auto bytes = files::read_plain_file(path, max_search_file_size, files::Links::Skip);
  if (!bytes) return std::nullopt;
  return search_text_of(std::move(*bytes));
}

TextMatches search_text(std::string_view text, regex::Matcher& matcher, std::size_t limit) {
  TextMatches out;
  LineState st;
  const regex::Scan scan = matcher.for_each_match(text, [&](const regex::Match& m) {
    if (m.start == m.end) return true;  // empty matches are never reported
    out.matches.push_back(measure(text, m, st));
    return out.matches.size() < limit;
  });
  // A search that hit the backtracking limits keeps the matches found before it.
  out.complete = scan == regex::Scan::Complete;
  return out;
}

std::optional<FileMatches> search_file(const std::filesystem::path& root, const regex::Regex& regex,
                                       std::size_t limit, const std::string& path) {
  // The bytes of the file this thread is searching, kept from one file to the next, so that a
  // read starts with neither an allocation nor the filling of fresh memory.
  thread_local std::string buffer;
  auto got = files::read_plain_file_into(root / files::native_path(path), max_search_file_size, files::Links::Skip,
                                         buffer);
  if (!got) return std::nullopt;
  const std::string_view bytes(buffer.data(), *got);
  // All three encodings keep ASCII as it is, so bytes that cannot match give a text that
  // cannot either: most files of a workspace are ruled out before they are checked and decoded.
  if (!regex.may_match(bytes)) return std::nullopt;
  // A zero byte decodes to U+0000 in all three encodings, so binaries are known before decoding.
  if (std::memchr(bytes.data(), 0, bytes.size()) != nullptr) return std::nullopt;
  const auto decoded = decode_search_text(bytes);
  const std::string_view text = decoded ? std::string_view(*decoded) : bytes;
  regex::Matcher matcher(regex);
  auto found = search_text(text, matcher, limit);
  if (found.matches.empty() && found.complete) return std::nullopt;
  return FileMatches{path, std::move(found.matches), found.complete};
}

namespace {

using FoundFiles = std::vector<std::optional<FileMatches>>;

// Searches the kept files on the workers, one result per file in their order. Files that the
// merge is bound to drop need no search: once the files up to some file hold more than
// `limit` matches, the merge cuts at or before that file, sets `truncated` and leaves every
// later file out. Each searched file publishes its match count, summed by blocks so that a
// prefix is cheap to add up; the smallest such file is the cut. The bound also holds when
// `kept` is a part of the list that the merge sees, taken in the same order: the files before
// a file in the part are among those before it in the whole.
FoundFiles search_kept(const std::filesystem::path& root, const regex::Regex& regex,
                       const std::vector<const std::string*>& kept, std::size_t limit) {
  CutFinder cut(kept.size(), limit);
  const std::string* const* first = kept.data();
  auto search_one = [&](const std::string* const& item) -> std::optional<FileMatches> {
    const std::size_t index = static_cast<std::size_t>(&item - first);
    if (cut.beyond(index)) return std::nullopt;
    auto file = search_file(root, regex, limit, *item);
    if (file) cut.found(index, file->matches.size());
    return file;
  };
  return par_map(kept, search_one);
}

// Merges the per-file results, in list order, under the limit.
SearchResults merge_found(FoundFiles found, std::size_t files_searched, std::size_t limit) {
  SearchResults results;
  results.files_searched = files_searched;
  // A file whose search stopped short counts as incomplete unless the merge keeps fewer of
  // its matches than were found before it stopped, or leaves it out. Files without a match
  // that stopped short after the limit was reached matter only when nothing is cut later.
  std::size_t incomplete_before_full = SIZE_MAX;
  for (auto& file : found) {
    if (!file) continue;
    if (file->matches.empty()) {
      results.incomplete.push_back({std::move(file->path), std::string(backtracking_limit_reason)});
      continue;
    }
    if (results.total_matches >= limit) {
      results.truncated = true;
      break;
    }
    std::size_t room = limit - results.total_matches;
    if (file->matches.size() > room) {
      file->matches.resize(room);
      results.truncated = true;
    } else if (!file->complete) {
      results.incomplete.push_back({file->path, std::string(backtracking_limit_reason)});
    }
    results.total_matches += file->matches.size();
    results.files.push_back(std::move(*file));
    if (results.total_matches >= limit && incomplete_before_full == SIZE_MAX) {
      incomplete_before_full = results.incomplete.size();
    }
  }
  if (results.truncated && incomplete_before_full < results.incomplete.size()) {
    results.incomplete.resize(incomplete_before_full);
  }
  return results;
}

}  // namespace

base::Result<SearchResults> search_workspace(const std::filesystem::path& root,
                                             const std::vector<std::string>& files,
                                             const SearchQuery& query, std::size_t limit) {
  auto compiled = build_query_regex(query);
  if (!compiled) return base::fail(std::move(compiled).error());
  auto include = compile_glob_list(query.include);
  auto exclude = compile_glob_list(query.exclude);
  auto kept = filter_by_globs(files, include, exclude);
  return merge_found(search_kept(root, *compiled, kept, limit), kept.size(), limit);
}

base::Result<SearchResults> search_workspace_staged(const std::filesystem::path& root,
                                                    const std::vector<std::string>& first,
                                                    const std::function<std::vector<std::string>()>& rest,
                                                    const SearchQuery& query, std::size_t limit) {
  auto compiled = build_query_regex(query);
  if (!compiled) return base::fail(std::move(compiled).error());
  const regex::Regex& regex = *compiled;
  auto include = compile_glob_list(query.include);
  auto exclude = compile_glob_list(query.exclude);
  auto kept_first = filter_by_globs(first, include, exclude);

  // The first part is searched on a thread of its own while this one waits for the rest.
  FoundFiles found_first;
  std::vector<std::string> second;
  {
    std::jthread searcher;
    try {
      searcher = std::jthread([&] { found_first = search_kept(root, regex, kept_first, limit); });
    } catch (const std::system_error&) {
      found_first = search_kept(root, regex, kept_first, limit);
    }
    second = rest();
  }
  auto kept_second = filter_by_globs(second, include, exclude);
  FoundFiles found_second = search_kept(root, regex, kept_second, limit);

  // Both parts are in byte order: their merge is the order of the whole list. A name in both
  // is one file, searched twice alike, and kept once.
  FoundFiles found;
  found.reserve(kept_first.size() + kept_second.size());
  std::size_t files_searched = 0;
  std::size_t i = 0, j = 0;
  while (i < kept_first.size() || j < kept_second.size()) {
    ++files_searched;
    if (j == kept_second.size() || (i < kept_first.size() && *kept_first[i] < *kept_second[j])) {
      found.push_back(std::move(found_first[i++]));
    } else if (i == kept_first.size() || *kept_second[j] < *kept_first[i]) {
      found.push_back(std::move(found_second[j++]));
    } else {
      found.push_back(std::move(found_first[i++]));
      ++j;
    }
  }
  return merge_found(std::move(found), files_searched, limit);
}

}  // namespace workspace_index
