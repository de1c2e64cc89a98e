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
#include <exception>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>


#include "advpl-syntax/encoding.hpp"
#include "files/files.hpp"
#include "search_internal.hpp"
#include "unicode/unicode.hpp"
#include "glob_internal.hpp"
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

// decode_source's text where it differs from the bytes, put at the start of `text`: its
// length, or nothing for well-formed UTF-8 without a byte order mark, which is its own text.
// Windows-1252, whose per-byte decoding dominates a search over such files, goes through a
// table, into a buffer sized by a first pass and kept from one file to the next.
// `utf8` tells whether the bytes are well-formed UTF-8.
std::optional<std::size_t> decode_search_text(std::string_view bytes, bool utf8, std::string& text) {
  if (bytes.starts_with(unicode::byte_order_mark)) {
    text = advpl_syntax::decode_source(bytes).text;
    return text.size();
  }
  if (utf8) return std::nullopt;
  static const Windows1252Table table;  // immutable once built; the build is thread-safe
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  std::size_t size = bytes.size();
  for (const char* in = begin; in < end; ++in) {
    auto b = static_cast<unsigned char>(*in);
    if (b >= 0x80) size += table.length[static_cast<std::size_t>(b - 0x80)] - 1u;
  }
  // Each character's three table bytes are copied whole, so the buffer has room for them.
  if (text.size() < size + 2) text.resize(size + 2);
  char* out = text.data();
  const char* in = begin;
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
  return size;
}

// Where the merge of the per-file results is bound to stop: the first file at which the
// matches of it and of every file before it exceed the limit. Told by the workers of each file
// with a match as it finishes, in any order, while the list may still be growing; every value
// the cut takes is a bound that later updates only lower.
class CutFinder {
 public:
  explicit CutFinder(std::size_t limit) : limit_(limit) {}

  // True when the file at `index` comes after the known cut.
  bool beyond(std::size_t index) const { return index > cut_.load(std::memory_order_relaxed); }

  // Records that the file at `index` has `matches` matches, and lowers the cut to it when the
  // files up to it now hold more than the limit.
  void found(std::size_t index, std::size_t matches) {
    if (matches == 0) return;
    std::lock_guard lock(mutex_);
    const std::size_t block = index / block_size;
    if (counts_.size() <= index) counts_.resize(std::max(index + 1, counts_.size() * 2));
    if (blocks_.size() <= block) blocks_.resize(std::max(block + 1, blocks_.size() * 2));
    counts_[index] = matches;
    blocks_[block] += matches;
    std::size_t sum = 0;
    for (std::size_t b = 0; b < block && sum <= limit_; ++b) sum += blocks_[b];
    for (std::size_t i = block * block_size; i <= index && sum <= limit_; ++i) sum += counts_[i];
    if (sum <= limit_) return;
    if (index < cut_.load(std::memory_order_relaxed)) cut_.store(index, std::memory_order_relaxed);
  }

 private:
  static constexpr std::size_t block_size = 256;
  const std::size_t limit_;
  std::mutex mutex_;
  std::vector<std::size_t> counts_;  // matches by file index; guarded by mutex_
  std::vector<std::size_t> blocks_;  // their sums by block; guarded by mutex_
  std::atomic<std::size_t> cut_{SIZE_MAX};  // written under mutex_
};

}  // namespace

base::Result<regex::Regex> build_query_regex(const SearchQuery& query) {
  if (query.text.empty()) return base::fail(std::string("busca vazia"));
  regex::Options options;
  options.literal = !query.regex;
  options.whole_words = query.word;
  options.case_insensitive = !query.case_sensitive;
  options.multi_line = true;
  // Subjects are decoded sources, always well-formed UTF-8.
  options.valid_utf_subjects = true;
  auto compiled = regex::Regex::compile(query.text, options);
  if (!compiled) return base::fail("expressão regular inválida: " + compiled.error());
  return std::move(compiled).value();
}

namespace {

// The pieces a file is first looked at in: small enough to stay in a core's cache.
constexpr std::size_t search_piece_bytes = 64 * 1024;

// What one pass over a file's bytes tells: whether they hold a zero byte, and whether they
// are well-formed UTF-8.
struct ByteScan {
  bool zero = false;
  bool utf8 = true;
};

// The pass goes block by block, each block checked for both while it is in the cache. Text cut
// before a byte that is not a continuation byte is well-formed UTF-8 exactly when both sides
// are, so each block's part is checked up to the last character that starts in it.
ByteScan scan_bytes(std::string_view bytes) {
  constexpr std::size_t block = 64 * 1024;
  ByteScan scan;
  std::size_t from = 0;  // the first byte not yet checked for UTF-8
  for (std::size_t at = 0; at < bytes.size(); at += block) {
    const std::size_t end = std::min(bytes.size(), at + block);
    if (std::memchr(bytes.data() + at, 0, end - at) != nullptr) return {true, false};
    if (!scan.utf8) continue;
    std::size_t cut = end;
    while (cut < bytes.size() && cut > from && is_continuation(bytes[cut])) --cut;
    scan.utf8 = unicode::is_well_formed_utf8(bytes.substr(from, cut - from));
    from = cut;
  }
  return scan;
}

// The buffers one thread reads and decodes its files into, kept from one file to the next, so
// that a read starts with neither an allocation nor the filling of fresh memory.
struct SearchBuffers {
  std::string bytes;
  std::string decoded;
};

// The decoded text of the file at `path`, in `buffers`; nothing when it is to be skipped, and
// also when `regex` (if given) cannot match it.
std::optional<std::string_view> read_search_text(const std::filesystem::path& path, const regex::Regex* regex,
                                                 SearchBuffers& buffers) {
  // A zero byte decodes to U+0000 in all three encodings, and nothing else does: a file is
  // skipped as non-text exactly when its bytes hold one, wherever it stands. Binaries (images,
  // archives, documents) show one within their first bytes. And all three encodings keep ASCII
  // as it is, so bytes that cannot match give a text that cannot either. The file is looked
  // at piece by piece in a buffer that stays in the cache: a piece with a zero byte settles
  // it, and so does one with the bytes that every match holds; most files of a workspace hold
  // neither, and they are never read whole, checked or decoded.
  const std::size_t overlap = regex != nullptr ? regex->piece_overlap() : 0;
  const bool sieve = regex != nullptr && overlap < search_piece_bytes / 2;
  files::PieceCheck check;
  check.bytes = search_piece_bytes;
  check.overlap = sieve ? overlap : 0;
  // A file that is one piece goes to may_match whole anyway, unless the piece test is all of it.
  const bool sieve_small = sieve && regex->piece_test_is_whole();
  bool first = true;
  check.look = [&](std::string_view piece) {
    if (std::memchr(piece.data(), 0, piece.size()) != nullptr) return files::PieceLook::Skip;
    const bool whole_file = first && piece.size() < search_piece_bytes;
    first = false;
    if ((whole_file ? sieve_small : sieve) && !regex->piece_may_hold(piece)) return files::PieceLook::More;
    return files::PieceLook::Whole;
  };
  auto got = files::read_plain_file_into(path, max_search_file_size, files::Links::Skip, buffers.bytes, check);
  if (!got) return std::nullopt;
  const std::string_view bytes(buffers.bytes.data(), *got);
  if (regex != nullptr && !(sieve && regex->piece_test_is_whole()) && !regex->may_match(bytes)) return std::nullopt;
  const ByteScan scan = scan_bytes(bytes);
  if (scan.zero) return std::nullopt;
  const auto decoded = decode_search_text(bytes, scan.utf8, buffers.decoded);
  return decoded ? std::string_view(buffers.decoded.data(), *decoded) : bytes;
}

// The matches of the file at `path` (relative to `root`), searched with `matcher`.
std::optional<FileMatches> search_file_with(const std::filesystem::path& root, regex::Matcher& matcher,
                                            const regex::Regex& regex, std::size_t limit, const std::string& path) {
  thread_local SearchBuffers buffers;
  const auto text = read_search_text(root / files::native_path(path), &regex, buffers);
  if (!text) return std::nullopt;
  auto found = search_text(*text, matcher, limit);
  if (found.matches.empty() && found.complete) return std::nullopt;
  return FileMatches{path, std::move(found.matches), found.complete ? std::string() : std::string(backtracking_limit_reason)};
}

}  // namespace

std::optional<std::string> read_search_file(const std::filesystem::path& path) {
  SearchBuffers buffers;
  const auto text = read_search_text(path, nullptr, buffers);
  if (!text) return std::nullopt;
  return std::string(*text);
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
  regex::Matcher matcher(regex);
  return search_file_with(root, matcher, regex, limit, path);
}

namespace {

// The results of a list's files, in its order: nothing for a file without a match (most of
// them), so that a slot costs a pointer.
using FoundFiles = std::vector<std::unique_ptr<FileMatches>>;

// A run of consecutive files of one list and, once searched, their results.
struct Piece {
  std::vector<std::string> names;
  FoundFiles found;
  std::size_t first = 0;     // the index in its list of names[0]
  CutFinder* cut = nullptr;  // the list's
  std::atomic<std::size_t> taken{0};  // the files handed out (may run past the end)
  // For a list whose order is to be checked: the name before names[0] (nothing for the
  // first piece), and what the check found. A name equal to the one before it is a repeat,
  // left unsearched; a name below it puts the list out of order.
  bool check_order = false;
  const std::string* before = nullptr;
  std::atomic<bool> repeats{false};
  std::atomic<bool>* out_of_order = nullptr;
  // For a list that may not be the one reported on: 1 for each file left unsearched because
  // it came after the list's cut.
  std::vector<char> skipped;
  // The files whose search threw on a worker (for want of memory, most likely), each set by
  // the one worker that took the file; they are searched again once the workers are done.
  std::vector<unsigned char> failed;

  // Takes `list` as the piece's files, none of them searched yet.
  void hold(std::vector<std::string>&& list) {
    names = std::move(list);
    unsearched();
  }

  // Makes room for the results of the files the piece holds, none of them searched yet.
  void unsearched() {
    found.resize(names.size());
    failed.assign(names.size(), 0);
  }
};

// True when the file at `i` of `piece` repeats the name before it; marks the piece as having
// repeats, or its list as out of order when the name comes below the one before it.
bool repeated_name(Piece& piece, std::size_t i) {
  if (!piece.check_order) return false;
  const std::string* before = i > 0 ? &piece.names[i - 1] : piece.before;
  if (before == nullptr || piece.names[i] > *before) return false;
  if (piece.names[i] == *before) {
    piece.repeats.store(true, std::memory_order_relaxed);
    return true;
  }
  piece.out_of_order->store(true, std::memory_order_relaxed);
  return false;
}

// The files to search, handed to the workers one at a time, in the order their pieces were
// added, each the next one nobody has taken yet, so that a few long files keep one thread
// busy while the others share the rest. Pieces may be added while the workers run. Within a
// piece a file is taken with one atomic step; the lock is only for moving on to a new piece.
class WorkQueue {
 public:
  // Where one worker is: the piece it takes files from and that piece's place in the queue.
  struct Cursor {
    std::size_t at = 0;
    Piece* piece = nullptr;
  };

  // Adds a piece, which must stay where it is until the queue is done with.
  void add(Piece& piece) {
    {
      std::lock_guard lock(mutex_);
      pieces_.push_back(&piece);
    }
    ready_.notify_all();
  }

  // No piece will be added any more: the workers stop once every file is taken.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

  // The next file to search (its piece and its index there), waiting for more when every
  // file added is taken; nothing once the queue is closed and every file is taken.
  std::optional<std::pair<Piece*, std::size_t>> take(Cursor& cursor) {
    while (true) {
      if (cursor.piece == nullptr) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return cursor.at < pieces_.size() || closed_; });
        if (cursor.at >= pieces_.size()) return std::nullopt;
        cursor.piece = pieces_[cursor.at];
      }
      const std::size_t i = cursor.piece->taken.fetch_add(1, std::memory_order_relaxed);
      if (i < cursor.piece->names.size()) return std::pair{cursor.piece, i};
      cursor.piece = nullptr;
      ++cursor.at;
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Piece*> pieces_;
  bool closed_ = false;
};

// Searches the files that `queue` hands out until it runs dry. Files that the merge is bound
// to drop need no search: once the files up to some file of a list hold more than `limit`
// matches, the merge cuts at or before that file, sets `truncated` and leaves every later file
// out. Each searched file tells its list's CutFinder its match count; the smallest such file
// is the cut. The bound also holds for a list that the merge sees merged with another: the
// files before a file in the list are among those before it in the merge.
void search_queued(WorkQueue& queue, const std::filesystem::path& root, const regex::Regex& regex,
                   std::size_t limit) noexcept {
  WorkQueue::Cursor cursor;
  std::optional<regex::Matcher> matcher;  // this thread's, for every file it takes
  while (auto next = queue.take(cursor)) {
    auto [piece, i] = *next;
    const std::size_t index = piece->first + i;
    // Every file is checked for a repeat, those beyond the cut too: the merge relies on it.
    if (repeated_name(*piece, i)) continue;
    if (piece->cut->beyond(index)) {
      if (!piece->skipped.empty()) piece->skipped[i] = 1;
      continue;
    }
    try {
      if (!matcher) matcher.emplace(regex);
      auto file = search_file_with(root, *matcher, regex, limit, piece->names[i]);
      if (file) piece->cut->found(index, file->matches.size());
      if (file) piece->found[i] = std::make_unique<FileMatches>(std::move(*file));
    } catch (const std::exception&) {
      // Setting the flag needs no memory; the file is searched again, and reported if need be.
      piece->failed[i] = 1;
    }
  }
}

// Searches again, on the calling thread once every worker has ended and given back what it
// held, the files of `piece` whose search threw on a worker: under a memory limit the other
// workers' buffers are what left too little. A file that fails again is kept as a file whose
// search stopped short, with the reason.
void search_failed_again(Piece& piece, const std::filesystem::path& root, const regex::Regex& regex,
                         std::size_t limit) {
  for (std::size_t i = 0; i < piece.names.size(); ++i) {
    if (!piece.failed[i]) continue;
    if (piece.cut->beyond(piece.first + i)) {
      if (!piece.skipped.empty()) piece.skipped[i] = 1;
      continue;
    }
    std::string reason;
    try {
      auto file = search_file(root, regex, limit, piece.names[i]);
      if (file) piece.found[i] = std::make_unique<FileMatches>(std::move(*file));
      continue;
    } catch (const std::bad_alloc&) {
      reason = out_of_memory_reason;
    } catch (const std::exception& e) {
      reason = e.what();
    }
    piece.found[i] = std::make_unique<FileMatches>(FileMatches{piece.names[i], {}, std::move(reason)});
  }
}

// The worker threads of one search: as many as par_map would start, each searching what the
// queue hands out; none when `items` (when known) is below par_map's minimum, or when no
// thread can be started, and then the calling thread searches the queue itself once it is
// closed (finish()).
class Workers {
 public:
  // With `items` known, the threads par_map would start for them; otherwise none until grow().
  Workers(WorkQueue& queue, const std::filesystem::path& root, const regex::Regex& regex, std::size_t limit,
          std::optional<std::size_t> items)
      : queue_(queue), root_(root), regex_(regex), limit_(limit),
        max_threads_(par_map_thread_count(std::thread::hardware_concurrency())) {
    threads_.reserve(max_threads_);
    if (items) start(par_map_workers(*items, max_threads_));
  }

  // For `files` files queued so far: one thread as soon as there is any, one more for each
  // par_map's minimum of them, so that a small list starts few threads.
  void grow(std::size_t files) {
    if (files == 0 || max_threads_ <= 1) return;
    start(std::min(max_threads_, 1 + files / par_map_min_items));
  }

  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() { finish(); }

  // Closes the queue, helps search what is left and waits for every worker.
  void finish() {
    queue_.close();
    search_queued(queue_, root_, regex_, limit_);
    for (auto& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  // Starts threads until there are `count`, or none can be started.
  void start(std::size_t count) {
    while (threads_.size() < count) {
      try {
        threads_.emplace_back([this] {
          // A worker opens and closes a file after another, and uses no other descriptor.
          files::use_own_descriptor_table();
          search_queued(queue_, root_, regex_, limit_);
        });
      } catch (const std::system_error&) {
        return;
      }
    }
  }

  WorkQueue& queue_;
  const std::filesystem::path& root_;
  const regex::Regex& regex_;
  const std::size_t limit_;
  const std::size_t max_threads_;
  std::vector<std::thread> threads_;
};

// The names of `names` that pass the globs, moved out, in their order.
std::vector<std::string> take_kept(std::vector<std::string>&& names, const std::vector<CompiledGlob>& include,
                                   const std::vector<CompiledGlob>& exclude) {
  if (include.empty() && exclude.empty()) return std::move(names);
  std::vector<std::string> kept;
  // The pointers are into `names`, which is ours to empty.
  for (const std::string* name : filter_by_globs(names, include, exclude)) {
    kept.push_back(std::move(const_cast<std::string&>(*name)));
  }
  return kept;
}

// Searches one whole list, one result per file in its order.
FoundFiles search_list(const std::filesystem::path& root, const regex::Regex& regex, std::vector<std::string>& names,
                       std::size_t limit) {
  CutFinder cut(limit);
  Piece piece;
  piece.hold(std::move(names));
  piece.cut = &cut;
  WorkQueue queue;
  queue.add(piece);
  Workers(queue, root, regex, limit, piece.names.size()).finish();
  search_failed_again(piece, root, regex, limit);
  names = std::move(piece.names);
  return std::move(piece.found);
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
      results.incomplete.push_back({std::move(file->path), std::move(file->stopped)});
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
    } else if (!file->stopped.empty()) {
      results.incomplete.push_back({file->path, file->stopped});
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
  std::vector<std::string> kept;
  for (const std::string* name : filter_by_globs(files, include, exclude)) kept.push_back(*name);
  auto found = search_list(root, *compiled, kept, limit);
  return merge_found(std::move(found), kept.size(), limit);
}

namespace {

// Where the result of one file of the list is: a piece and an index in it.
struct Slot {
  Piece* piece = nullptr;
  std::size_t i = 0;
};

// The names handed ahead, in their order, each once (a name repeated at once, as git lists an
// unmerged file once per stage, is one file: its first place holds its result).
class AheadNames {
 public:
  explicit AheadNames(std::list<Piece>& pieces) : piece_(pieces.begin()), end_(pieces.end()) {}

  // The next name, or nothing at the end; `disorder` is set when a name comes below the one
  // before it.
  std::optional<Slot> next() {
    while (piece_ != end_) {
      if (i_ == piece_->names.size()) {
        ++piece_;
        i_ = 0;
        continue;
      }
      const std::string& name = piece_->names[i_];
      if (previous_ != nullptr && name <= *previous_) {
        if (name < *previous_) disorder = true;
        ++i_;
        continue;
      }
      previous_ = &name;
      return Slot{&*piece_, i_++};
    }
    return std::nullopt;
  }

  bool disorder = false;

 private:
  std::list<Piece>::iterator piece_, end_;
  std::size_t i_ = 0;
  const std::string* previous_ = nullptr;
};

}  // namespace

base::Result<SearchResults> search_workspace_staged(const std::filesystem::path& root, const NameFeed& ahead,
                                                    const std::function<std::vector<std::string>()>& list,
                                                    const SearchQuery& query, std::size_t limit) {
  auto compiled = build_query_regex(query);
  if (!compiled) return base::fail(std::move(compiled).error());
  const regex::Regex& regex = *compiled;
  auto include = compile_glob_list(query.include);
  auto exclude = compile_glob_list(query.exclude);

  // The pieces handed ahead are searched as they come; then the names of the list that were
  // not among them, in one piece. std::list keeps each piece where the queue points at it.
  CutFinder ahead_cut(limit), rest_cut(limit);
  std::list<Piece> ahead_pieces;
  Piece rest;
  rest.cut = &rest_cut;
  std::size_t ahead_count = 0;
  std::atomic<bool> out_of_order{false};
  std::vector<std::string> listed;
  std::vector<Slot> slots;
  // True when every name handed ahead is in the list and in its order: only then is the cut
  // of the names ahead a bound for the list, and the files it left unsearched need no search.
  bool ahead_in_list = true;
  {
    WorkQueue queue;
    Workers workers(queue, root, regex, limit, std::nullopt);
    // The names are checked for order by the workers as they take them, off this thread.
    ahead([&](std::vector<std::string>&& names) {
      auto kept = take_kept(std::move(names), include, exclude);
      if (kept.empty()) return;
      const std::string* before = ahead_pieces.empty() ? nullptr : &ahead_pieces.back().names.back();
      Piece& piece = ahead_pieces.emplace_back();
      piece.hold(std::move(kept));
      piece.skipped.resize(piece.names.size());
      piece.first = ahead_count;
      piece.cut = &ahead_cut;
      piece.check_order = true;
      piece.before = before;
      piece.out_of_order = &out_of_order;
      ahead_count += piece.names.size();
      queue.add(piece);
      workers.grow(ahead_count);
    });
    // The list is the answer: each of its names takes the result of the same name searched
    // ahead, or is searched now. The workers go on with the pieces meanwhile, and only read
    // the names this thread reads.
    listed = take_kept(list(), include, exclude);
    slots.resize(listed.size());
    AheadNames names(ahead_pieces);
    auto next = names.next();
    for (std::size_t j = 0; j < listed.size() && !names.disorder; ++j) {
      while (next && next->piece->names[next->i] < listed[j]) {
        ahead_in_list = false;
        next = names.next();
      }
      if (next && next->piece->names[next->i] == listed[j]) {
        slots[j] = *next;
        next = names.next();
      } else {
        slots[j] = {&rest, rest.names.size()};
        rest.names.push_back(listed[j]);
      }
    }
    if (next) ahead_in_list = false;
    if (names.disorder) {
      // Out of order, the names ahead cannot be matched in one pass nor bounded by their
      // cut: the list is searched whole.
      rest.names = listed;
      for (std::size_t j = 0; j < listed.size(); ++j) slots[j] = {&rest, j};
    }
    rest.unsearched();
    queue.add(rest);
    workers.grow(ahead_count + rest.names.size());
    workers.finish();
  }
  for (auto& piece : ahead_pieces) search_failed_again(piece, root, regex, limit);
  search_failed_again(rest, root, regex, limit);
  if (!ahead_in_list) {
    // The names ahead that the list lacks may have moved their cut before files that it holds.
    std::vector<std::string> late;
    std::vector<std::size_t> late_slots;
    for (std::size_t j = 0; j < slots.size(); ++j) {
      if (slots[j].piece != &rest && slots[j].piece->skipped[slots[j].i] != 0) {
        late_slots.push_back(j);
        late.push_back(listed[j]);
      }
    }
    if (!late.empty()) {
      FoundFiles found = search_list(root, regex, late, limit);
      for (std::size_t k = 0; k < late_slots.size(); ++k) {
        Slot& slot = slots[late_slots[k]];
        slot.piece->found[slot.i] = std::move(found[k]);
      }
    }
  }
  FoundFiles found;
  found.reserve(slots.size());
  for (const Slot& slot : slots) found.push_back(std::move(slot.piece->found[slot.i]));
  return merge_found(std::move(found), listed.size(), limit);
}

}  // namespace workspace_index
