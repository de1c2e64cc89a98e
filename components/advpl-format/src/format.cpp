// The formatter never parses expressions. For each line it reads the code as a skeleton
// would show it (strings and comments blanked out, the block-comment state carried from line
// to line) in one pass without copying it, takes the first two normalized words, and applies
// the first line rule that matches against a stack of open blocks; the line's indentation is
// the stack's depth when it is emitted. Keywords are upper-cased beforehand through the
// lexer, in AdvPL mode whatever the file. The output goes to the caller in pieces of about a
// mebibyte, each ending before the LF of a line with text, since empty lines at the end go.
#include "advpl-format/format.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "advpl-syntax/lexer.hpp"
#include "format_internal.hpp"
#include "unicode/unicode.hpp"

namespace advpl_format {
namespace {

// Length of the character at pos and its value; a malformed byte stands alone as a value
// that no property below accepts.
struct Char {
  char32_t value;
  std::size_t length;
};

constexpr char32_t malformed = 0xFFFFFFFF;

Char char_at(std::string_view text, std::size_t pos) {
  auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) return {byte, 1};
  unicode::Decoded d = unicode::decode_utf8(text, pos);
  if (d.length == 1) return {malformed, 1};
  return {d.value, d.length};
}

bool is_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return c != malformed && unicode::is_white_space(c);
}

bool is_word_char(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_';
  return c != malformed && (unicode::is_alphabetic(c) || unicode::is_numeric(c));
}

// Classes of the ASCII characters, so that the common case needs one table look-up.
constexpr std::uint8_t ascii_space = 1;
constexpr std::uint8_t ascii_word = 2;
constexpr std::array<std::uint8_t, 128> ascii_class = [] {
  std::array<std::uint8_t, 128> table{};
  for (unsigned c = 0; c < 128; ++c) {
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) table[c] = ascii_space;
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') table[c] = ascii_word;
  }
  return table;
}();

// The ASCII bytes that the line scan must look at: they may start a string or a comment.
constexpr std::uint8_t ascii_quote = 4;
constexpr std::uint8_t ascii_slash = 8;
constexpr std::uint8_t ascii_amp = 16;
constexpr std::array<std::uint8_t, 256> scan_class = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned c = 0; c < 128; ++c) table[c] = ascii_class[c];
  table['"'] = ascii_quote;
  table['\''] = ascii_quote;
  table['/'] = ascii_slash;
  table['&'] = ascii_amp;
  return table;
}();

// Where the string opened by the quote at `open` ends (just past its closing quote), or npos
// when it is still open at the end of the line: a doubled quote stays inside the string.
std::size_t string_end(std::string_view line, std::size_t open) {
  const char quote = line[open];
  std::size_t from = open + 1;
  while (true) {
    std::size_t q = line.find(quote, from);
    if (q == std::string_view::npos) return std::string_view::npos;
    if (q + 1 < line.size() && line[q + 1] == quote) {
      from = q + 2;
      continue;
    }
    return q + 1;
  }
}

// The first two normalized words of a line, as views of it (not yet upper-cased).
struct FirstWords {
  std::array<std::string_view, 2> word;
  std::size_t count = 0;
  // A string is still open at the end of the line: the compiler closes it there, so the
  // line's trailing blanks belong to its value.
  bool ends_in_string = false;

  bool full() const { return count == 2; }
  void add(std::string_view w) { word[count++] = w; }
};

// Every normalized word of a text, as views of it.
struct AllWords {
  std::vector<std::string_view> words;

  static bool full() { return false; }
  void add(std::string_view w) { words.push_back(w); }
};

// The ASCII classes of a plain text: quotes, "/" and "&" are ordinary characters there.
constexpr std::array<std::uint8_t, 256> plain_class = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned c = 0; c < 128; ++c) table[c] = ascii_class[c];
  return table;
}();

// The one word scan of the formatter. It splits the text at white space and hands `words`
// each part stripped at both ends of everything but letters, digits and "_" (parts left
// empty are dropped), until `words` is full. With `skeleton` it reads the text as a line of
// code: strings and comments separate words like white space, "//" and "&&" end the code,
// and `in_block_comment` is carried in and out; once `words` is full only strings and
// comments are followed, since they decide whether the line ends inside a block comment.
// Returns true when the text ends inside a string.
template <bool skeleton, class Words>
bool scan_words(std::string_view text, bool& in_block_comment, Words& words) {
  constexpr const std::array<std::uint8_t, 256>& classes = skeleton ? scan_class : plain_class;
  const std::size_t n = text.size();
  std::size_t i = 0;
  std::size_t first = std::string_view::npos;  // first word character of the current part
  std::size_t last_end = 0;                    // just after its last word character
  auto end_part = [&] {
    if (first == std::string_view::npos) return;
    if (!words.full()) words.add(text.substr(first, last_end - first));
    first = std::string_view::npos;
  };
  while (i < n) {
    if (skeleton && in_block_comment) {
      std::size_t close = text.find("*/", i);
      if (close == std::string_view::npos) return false;
      in_block_comment = false;
      i = close + 2;
      continue;
    }
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      if (words.full()) {
        // No byte of a multi-byte character opens a string or a comment.
        ++i;
        continue;
      }
      Char c = char_at(text, i);
      if (is_space(c.value)) {
        end_part();
      } else if (is_word_char(c.value)) {
        if (first == std::string_view::npos) first = i;
        last_end = i + c.length;
      }
      i += c.length;
      continue;
    }
    switch (classes[byte]) {
      case ascii_word:
        if (first == std::string_view::npos) first = i;
        do ++i;
        while (i < n && classes[static_cast<unsigned char>(text[i])] == ascii_word);
        last_end = i;
        break;
      case ascii_space:
        end_part();
        do ++i;
        while (i < n && classes[static_cast<unsigned char>(text[i])] == ascii_space);
        break;
      case ascii_quote:
        end_part();
        i = string_end(text, i);
        if (i == std::string_view::npos) return true;
        break;
      case ascii_slash:
      case ascii_amp: {
        char next = i + 1 < n ? text[i + 1] : '\0';
        if (byte == '/' && next == '*') {
          end_part();
          in_block_comment = true;
          i += 2;
        } else if (next == static_cast<char>(byte)) {  // "//" or "&&": the rest is a comment
          end_part();
          return false;
        } else {
          ++i;
        }
        break;
      }
      default:
        ++i;
        break;
    }
  }
  end_part();
  return false;
}

// The first two words of a line's code skeleton; carries `in_block_comment` to the next line.
FirstWords scan_line(std::string_view line, bool& in_block_comment) {
  FirstWords words;
  words.ends_in_string = scan_words<true>(line, in_block_comment, words);
  return words;
}

template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& set) {
  return std::find(set.begin(), set.end(), word) != set.end();
}

constexpr std::array<std::string_view, 10> continuation_words{"AND", "and", "OR", "or", "&&",
                                                              "||",  "+",   "-",  "*",  "/"};

// What the line rules need to know of a normalized word, looked up once per word.
enum Role : std::uint16_t {
  plain_closer = 1 << 0,     // END, ENDIF, ... UNTIL
  routine_closer = 1 << 1,   // ENDFUNC, ENDFUNCTION
  middle = 1 << 2,           // ELSE, ELSEIF, CATCH, FINALLY, RECOVER
  case_arm = 1 << 3,         // CASE, OTHERWISE
  routine_word = 1 << 4,     // FUNCTION, PROCEDURE, METHOD
  routine_prefix = 1 << 5,   // USER, MAIN, STATIC, PROTECTED
  block_opener = 1 << 6,     // the words that open a block on their own
  storage_word = 1 << 7,     // PROTECTED, STATIC, USER
  storage_target = 1 << 8,   // CLASS, METHOD, FUNCTION, NAMESPACE
};

struct Keyword {
  std::string_view word;
  std::uint16_t roles;
};

constexpr std::array<Keyword, 38> keywords{{
    {"END", plain_closer},
    {"ENDIF", plain_closer},
    {"ENDDO", plain_closer},
    {"ENDCASE", plain_closer},
    {"ENDTRY", plain_closer},
    {"NEXT", plain_closer},
    {"ENDCLASS", plain_closer},
    {"ENDSEQUENCE", plain_closer},
    {"ENDPROPERTY", plain_closer},
    {"ENDINTERFACE", plain_closer},
    {"ENDNAMESPACE", plain_closer},
    {"UNTIL", plain_closer},
    {"ENDFUNC", routine_closer},
    {"ENDFUNCTION", routine_closer},
    {"ELSE", middle},
    {"ELSEIF", middle},
    {"CATCH", middle},
    {"FINALLY", middle},
    {"RECOVER", middle},
    {"CASE", case_arm},
    {"OTHERWISE", case_arm},
    {"FUNCTION", routine_word | block_opener | storage_target},
    {"PROCEDURE", routine_word},
    {"METHOD", routine_word | block_opener | storage_target},
    {"USER", routine_prefix | storage_word},
    {"MAIN", routine_prefix},
    {"STATIC", routine_prefix | storage_word},
    {"PROTECTED", routine_prefix | storage_word},
    {"IF", block_opener},
    {"FOR", block_opener},
    {"TRY", block_opener},
    {"WHILE", block_opener},
    {"BEGIN", block_opener},
    {"CLASS", block_opener | storage_target},
    {"PROPERTY", block_opener},
    {"NAMESPACE", block_opener | storage_target},
    {"INTERFACE", block_opener},
    {"DO", 0},
}};

// The longest listed word; anything longer is no keyword.
constexpr std::size_t longest_keyword = 12;

// A word of a line with its roles; `known` when it is one of the listed keywords.
struct LineWord {
  std::uint16_t roles = 0;
  std::uint8_t index = 0;  // into `keywords` when known
  bool known = false;

  std::string_view text() const;
  bool is(std::string_view keyword) const { return known && text() == keyword; }
  bool has(std::uint16_t role) const { return (roles & role) != 0; }
};

LineWord classify(std::string_view word);
bool opens_block(const LineWord& w0, const LineWord& w1);

// A word of at most twelve bytes packed into two integers, its length included, so that the
// keyword look-up compares integers instead of texts.
struct PackedWord {
  std::uint64_t head = 0;  // bytes 0..7
  std::uint64_t tail = 0;  // bytes 8..11, then the length
  bool operator==(const PackedWord&) const = default;
};

constexpr PackedWord pack(std::string_view word) {
  PackedWord packed;
  for (std::size_t i = 0; i < word.size() && i < 8; ++i) packed.head |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
  for (std::size_t i = 8; i < word.size(); ++i) packed.tail |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * (i - 8));
  packed.tail |= std::uint64_t{word.size()} << 32;
  return packed;
}

// The keywords by length and first letter: at most three share both, and most words of a
// line meet an empty bucket at once.
constexpr std::size_t bucket_slots = 3;
constexpr std::size_t no_keyword = keywords.size();
using Bucket = std::array<std::uint8_t, bucket_slots>;

constexpr std::size_t bucket_of(std::size_t length, char first) {
  return length * 26 + static_cast<std::size_t>(first - 'A');
}

constexpr std::array<Bucket, (longest_keyword + 1) * 26> keyword_buckets = [] {
  std::array<Bucket, (longest_keyword + 1) * 26> table{};
  for (Bucket& bucket : table) bucket.fill(static_cast<std::uint8_t>(no_keyword));
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    Bucket& bucket = table[bucket_of(keywords[i].word.size(), keywords[i].word[0])];
    std::size_t slot = 0;
    while (bucket[slot] != no_keyword) ++slot;  // a fourth entry fails to compile
    bucket[slot] = static_cast<std::uint8_t>(i);
  }
  return table;
}();

constexpr std::array<PackedWord, keywords.size()> packed_keywords = [] {
  std::array<PackedWord, keywords.size()> table{};
  for (std::size_t i = 0; i < keywords.size(); ++i) table[i] = pack(keywords[i].word);
  return table;
}();

std::string_view LineWord::text() const { return known ? keywords[index].word : std::string_view(); }

static_assert(std::endian::native == std::endian::little, "classify() loads packed words from memory");

// ASCII upper-casing of eight bytes at once; bytes from 0x80 up are left alone.
constexpr std::uint64_t ascii_upper8(std::uint64_t x) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t low7 = 0x7F * ones;
  const std::uint64_t from_a = (x & low7) + (0x80 - 'a') * ones;      // high bit: byte >= 'a'
  const std::uint64_t past_z = (x & low7) + (0x80 - 'z' - 1) * ones;  // high bit: byte > 'z'
  const std::uint64_t lower = from_a & ~past_z & ~x & (0x80 * ones);
  return x ^ (lower >> 2);
}

LineWord classify(std::string_view word) {
  LineWord out;
  if (word.size() > longest_keyword) return out;
  char first = word[0] >= 'a' && word[0] <= 'z' ? static_cast<char>(word[0] - 'a' + 'A') : word[0];
  if (first < 'A' || first > 'Z') return out;
  const Bucket& bucket = keyword_buckets[bucket_of(word.size(), first)];
  if (bucket[0] == no_keyword) return out;
  // Packed as pack() does it (little-endian bytes, zero padding, the length on top), then
  // upper-cased in place.
  std::array<char, 16> bytes{};
  std::memcpy(bytes.data(), word.data(), word.size());
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  std::memcpy(&head, bytes.data(), 8);
  std::memcpy(&tail, bytes.data() + 8, 8);
  const PackedWord key{ascii_upper8(head), ascii_upper8(tail) | (std::uint64_t{word.size()} << 32)};
  for (std::uint8_t index : bucket) {
    if (index == no_keyword) break;
    if (packed_keywords[index] == key) {
      out.roles = keywords[index].roles;
      out.index = index;
      out.known = true;
      break;
    }
  }
  return out;
}

bool opens_block(const LineWord& w0, const LineWord& w1) {
  return w0.has(block_opener) || (w0.is("DO") && (w1.is("WHILE") || w1.is("CASE")));
}

// A copy of the text with the bytes of every keyword token upper-cased in ASCII.
std::string uppercase_keywords(std::string_view text) {
  std::string out(text);
  for (const advpl_syntax::Token& token : advpl_syntax::tokenize(text, false)) {
    if (token.kind != advpl_syntax::TokenKind::Keyword) continue;
    for (std::size_t i = token.start; i < token.end && i < out.size(); ++i) {
      if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
    }
  }
  return out;
}

// is_continued of a line that has no trailing white space.
bool continues(std::string_view line) {
  if (line.empty()) return false;
  if (line.back() == ',' || line.back() == ';') return true;
  // Every listed word is one to three ASCII bytes, so the last word can only match when the
  // line ends in one to three ASCII bytes that are not white space.
  std::size_t tail = 0;
  while (tail < line.size() && tail < 4) {
    auto byte = static_cast<unsigned char>(line[line.size() - 1 - tail]);
    if (byte >= 0x80 || (ascii_class[byte] & ascii_space) != 0) break;
    ++tail;
  }
  if (tail == 0 || tail > 3) return false;
  // ... and when white space (or the line's start) comes right before them.
  std::string_view before = line.substr(0, line.size() - tail);
  if (!before.empty()) {
    auto byte = static_cast<unsigned char>(before.back());
    bool blank_before = byte < 0x80 ? (ascii_class[byte] & ascii_space) != 0 : unicode::trim_end(before).size() != before.size();
    if (!blank_before) return false;
  }
  return is_one_of(line.substr(before.size()), continuation_words);
}

class Formatter {
 public:
  Formatter(const FormatOptions& options, const base::TextSink& sink) : options_(options), sink_(sink) {}

  void line(std::string_view line) {
    const FirstWords words = scan_line(line, in_block_comment_);
    const bool trimmed = options_.trim_trailing_whitespace && !words.ends_in_string;
    if (trimmed) line = unicode::trim_end(line);
    // A CR kept there would read back as part of the line end written after it.
    else if (options_.trim_trailing_whitespace) while (line.ends_with('\r')) line.remove_suffix(1);

    std::string_view body = unicode::trim_start(line);
    // A trimmed line has no trailing white space left to look past.
    if (trimmed ? body.empty() : unicode::trim_end(body).empty()) {
      emit_empty();
      prev_continued_ = false;
      return;
    }
    if (prev_continued_) {
      emit_raw(line);
      prev_continued_ = line_continues(line, trimmed);
      return;
    }
    prev_continued_ = line_continues(line, trimmed);
    if (words.count == 0) {
      emit(body, stack_.size());
    } else if (body.front() == '#') {
      emit(body, 0);
    } else {
      statement_line(body, words);
    }
  }

  // True once a line opened more blocks than max_open_blocks; the output is then left unfinished.
  bool too_deep() const { return too_deep_; }
  // True once the sink refused a piece.
  bool refused() const { return refused_; }

  // Hands on what is left, without the empty lines at the end; false when the sink refused it.
  bool finish() {
    if (refused_) return false;
    // Empty lines at the end go: cut after the last line that has text, without its LF.
    out_.resize(kept_ == 0 ? 0 : kept_ - 1);
    if (options_.final_newline) out_.push_back('\n');
    return out_.empty() || sink_(out_);
  }

  // Sizes the output once for about `size` bytes (at most a piece's worth).
  void reserve(std::size_t size) { out_.resize(std::min(size, piece_size) + slack); }

 private:
  // The rules of a line that starts with a word, by its first one or two words.
  void statement_line(std::string_view body, const FirstWords& words) {
    const LineWord w0 = classify(words.word[0]);
    // The second word matters only after the words that some rule pairs with another.
    const LineWord w1 = words.count > 1 && (w0.has(routine_prefix | storage_word) || w0.is("DO"))
                            ? classify(words.word[1])
                            : LineWord{};
    if (w0.has(plain_closer)) {
      pop_block();
      emit(body, stack_.size());
    } else if (w0.has(routine_closer)) {
      cut_routine();
      emit(body, stack_.size());
    } else if (w0.has(middle)) {
      emit(body, stack_.empty() ? 0 : stack_.size() - 1);
    } else if (w0.has(case_arm) && ends_case_arm()) {
      emit(body, stack_.size());
      push(IndentKind::CaseArm);
    } else if (w0.is("METHOD") && !stack_.empty() && stack_.back() == IndentKind::ClassBody) {
      emit(body, stack_.size());
    } else if (w0.has(routine_word) || (w0.has(routine_prefix) && w1.has(routine_word))) {
      cut_routine();
      emit(body, stack_.size());
      push(IndentKind::RoutineBody);
    } else {
      emit(body, stack_.size());
      push_opened(w0, w1);
    }
  }

  // A closer pops one block, and the case arms it ends with it.
  void pop_block() {
    if (stack_.empty()) return;
    IndentKind popped = stack_.back();
    stack_.pop_back();
    while (popped == IndentKind::CaseArm && !stack_.empty()) {
      popped = stack_.back();
      stack_.pop_back();
    }
  }

  // For CASE and OTHERWISE: ends the arm on top, if any; true when the line then stands
  // directly inside DO CASE (elsewhere it is an ordinary line).
  bool ends_case_arm() {
    if (!stack_.empty() && stack_.back() == IndentKind::CaseArm) stack_.pop_back();
    return !stack_.empty() && stack_.back() == IndentKind::DoCaseBlock;
  }

  // The block an ordinary line opens, if any.
  void push_opened(const LineWord& w0, const LineWord& w1) {
    if (opens_block(w0, w1)) {
      if (w0.is("DO") && w1.is("CASE")) {
        push(IndentKind::DoCaseBlock);
      } else if (w0.is("CLASS")) {
        push(IndentKind::ClassBody);
      } else {
        push(IndentKind::PlainBlock);
      }
    } else if (w0.has(storage_word) && w1.has(storage_target)) {
      bool class_body = w1.is("CLASS") && (w0.is("STATIC") || w0.is("USER"));
      push(class_body ? IndentKind::ClassBody : IndentKind::PlainBlock);
    }
  }

  // is_continued of the line; `trimmed` when it has no trailing white space left.
  static bool line_continues(std::string_view line, bool trimmed) {
    return trimmed ? continues(line) : is_continued(line);
  }

  // Indentation grows with the depth on every line, so a source nested without end would make
  // an output without bound: past the limit the formatter stops.
  void push(IndentKind kind) {
    if (stack_.size() == max_open_blocks) {
      too_deep_ = true;
      return;
    }
    stack_.push_back(kind);
  }

  // Drops the routine nearest the top and everything still open inside it.
  void cut_routine() {
    auto it = std::find(stack_.rbegin(), stack_.rend(), IndentKind::RoutineBody);
    if (it == stack_.rend()) return;
    stack_.erase(std::next(it).base(), stack_.end());
  }

  // The lines are written at used_ into out_, which is sized ahead so that a line costs no
  // bounds checks inside std::string; `slack` spare bytes past the line let the indentation
  // go in whole eight-byte stores. Every emitted line is followed by LF; kept_ marks the end
  // of the last one with text. Once a piece's worth is written, all of it up to that last LF
  // goes to the sink: the empty lines after it wait, since they are dropped at the end.
  static constexpr std::size_t slack = 8;
  static constexpr std::size_t piece_size = std::size_t{1} << 20;

  char* room(std::size_t size) {
    if (used_ >= piece_size && kept_ > 1) hand_on();
    if (out_.size() - used_ < size + slack) out_.resize(std::max(2 * out_.size(), used_ + size + slack));
    char* at = out_.data() + used_;
    used_ += size;
    return at;
  }

  // Hands on the text before the last line's LF, which stays as the first byte.
  void hand_on() {
    if (!refused_ && !sink_(std::string_view(out_.data(), kept_ - 1))) refused_ = true;
    std::memmove(out_.data(), out_.data() + kept_ - 1, used_ - (kept_ - 1));
    used_ -= kept_ - 1;
    kept_ = 1;
  }

  void emit_empty() { *room(1) = '\n'; }

  void emit_raw(std::string_view line) {
    char* at = room(line.size() + 1);
    if (!line.empty()) std::memcpy(at, line.data(), line.size());
    at[line.size()] = '\n';
    if (!line.empty()) kept_ = used_;
  }

  void emit(std::string_view body, std::size_t level) {
    const std::size_t indent = options_.use_tabs ? level : level * options_.indent_width;
    char* at = room(indent + body.size() + 1);
    const std::uint64_t fill = (options_.use_tabs ? '\t' : ' ') * std::uint64_t{0x0101010101010101};
    for (std::size_t k = 0; k < indent; k += 8) std::memcpy(at + k, &fill, 8);
    std::memcpy(at + indent, body.data(), body.size());
    at[indent + body.size()] = '\n';
    if (indent + body.size() > 0) kept_ = used_;
  }

  const FormatOptions& options_;
  const base::TextSink& sink_;
  std::vector<IndentKind> stack_;
  bool in_block_comment_ = false;
  bool prev_continued_ = false;
  bool too_deep_ = false;
  bool refused_ = false;
  std::string out_;
  std::size_t used_ = 0;
  std::size_t kept_ = 0;
};

}  // namespace

base::Status format_source(std::string_view text, const FormatOptions& options, const base::TextSink& out) {
  std::string upper;
  if (options.uppercase_keywords) {
    upper = uppercase_keywords(text);
    text = upper;
  }
  Formatter formatter(options, out);
  formatter.reserve(text.size() + text.size() / 4 + 1);
  std::size_t start = 0;
  while (true) {
    std::size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    formatter.line(line);
    if (formatter.too_deep()) {
      return base::fail("fonte com mais de " + std::to_string(max_open_blocks) + " níveis de blocos abertos");
    }
    if (formatter.refused()) return base::fail(std::string());
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  if (!formatter.finish()) return base::fail(std::string());
  return {};
}

base::Result<std::string> format_source(std::string_view text, const FormatOptions& options) {
  return base::joined_text([&](const base::TextSink& out) { return format_source(text, options, out); });
}

bool is_continued(std::string_view line) { return continues(unicode::trim_end(line)); }

bool opens_block(std::optional<std::string_view> w0, std::optional<std::string_view> w1) {
  if (!w0) return false;
  return opens_block(classify(*w0), w1 ? classify(*w1) : LineWord{});
}

std::vector<std::string> normalized_words(std::string_view text) {
  AllWords found;
  bool in_block_comment = false;  // a plain text opens no comment
  scan_words<false>(text, in_block_comment, found);
  std::vector<std::string> words;
  words.reserve(found.words.size());
  for (std::string_view word : found.words) {
    std::string& upper = words.emplace_back(word);
    for (char& ch : upper) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
  }
  return words;
}

}  // namespace advpl_format
