// The formatter never parses expressions. For each line it builds a code skeleton (strings
// and comments blanked out, the block-comment state carried from line to line), takes the
// first two normalized words of it, and applies the first line rule that matches against a
// stack of open blocks; the line's indentation is the stack's depth when it is emitted.
// Keywords are upper-cased beforehand through the lexer, in AdvPL mode whatever the file.
#include "advpl-format/format.hpp"

#include <algorithm>
#include <array>

#include "advpl-syntax/lexer.hpp"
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

using unicode::trim_end;
using unicode::trim_start;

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

// Yields the normalized words of a text one at a time.
class WordScanner {
 public:
  explicit WordScanner(std::string_view text) : text_(text) {}

  // The next word, or false at the end of the text: a view of the text, not yet upper-cased.
  bool next(std::string_view& word) {
    const std::size_t n = text_.size();
    std::size_t pos = pos_;
    while (pos < n) {
      // Skip white space, then take the part up to the next white space.
      while (pos < n) {
        auto byte = static_cast<unsigned char>(text_[pos]);
        if (byte < 0x80) {
          if ((ascii_class[byte] & ascii_space) == 0) break;
          ++pos;
          continue;
        }
        Char c = char_at(text_, pos);
        if (!is_space(c.value)) break;
        pos += c.length;
      }
      if (pos >= n) break;
      std::size_t word_start = std::string_view::npos;  // first word character of the part
      std::size_t word_end = 0;                         // just after its last word character
      while (pos < n) {
        auto byte = static_cast<unsigned char>(text_[pos]);
        std::size_t length = 1;
        bool word_char;
        if (byte < 0x80) {
          std::uint8_t cls = ascii_class[byte];
          if ((cls & ascii_space) != 0) break;
          word_char = (cls & ascii_word) != 0;
        } else {
          Char c = char_at(text_, pos);
          if (is_space(c.value)) break;
          word_char = is_word_char(c.value);
          length = c.length;
        }
        if (word_char) {
          if (word_start == std::string_view::npos) word_start = pos;
          word_end = pos + length;
        }
        pos += length;
      }
      if (word_start == std::string_view::npos) continue;
      word = text_.substr(word_start, word_end - word_start);
      pos_ = pos;
      return true;
    }
    pos_ = pos;
    return false;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The bytes that may start a string or a comment.
constexpr std::array<bool, 256> skeleton_stop = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {'"', '\'', '/', '&'}) table[c] = true;
  return table;
}();

// Writes into `out` the line with only its code left: strings and comments become blanks,
// and a line comment ends the skeleton. `in_block_comment` is carried from line to line.
void code_skeleton(std::string_view line, bool& in_block_comment, std::string& out) {
  out.clear();
  const std::size_t n = line.size();
  std::size_t i = 0;
  while (i < n) {
    if (in_block_comment) {
      std::size_t close = line.find("*/", i);
      if (close == std::string_view::npos) {
        out.append(n - i, ' ');
        return;
      }
      out.append(close + 2 - i, ' ');
      in_block_comment = false;
      i = close + 2;
      continue;
    }
    char c = line[i];
    if (c == '"' || c == '\'') {
      // The string runs to the same quote; a doubled quote stays inside it.
      std::size_t j = i + 1;
      while (true) {
        std::size_t q = line.find(c, j);
        if (q == std::string_view::npos) {
          j = n;
          break;
        }
        if (q + 1 < n && line[q + 1] == c) {
          j = q + 2;
          continue;
        }
        j = q + 1;
        break;
      }
      out.append(j - i, ' ');
      i = j;
      continue;
    }
    if (i + 1 < n) {
      char d = line[i + 1];
      if (c == '/' && d == '*') {
        out.append(2, ' ');
        in_block_comment = true;
        i += 2;
        continue;
      }
      if ((c == '/' && d == '/') || (c == '&' && d == '&')) return;
    }
    // A run of plain code goes in at once.
    std::size_t j = i + 1;
    while (j < n && !skeleton_stop[static_cast<unsigned char>(line[j])]) ++j;
    out.append(line.substr(i, j - i));
    i = j;
  }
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

// A word of a line, upper-cased, with its roles; empty when the line has no such word.
struct LineWord {
  std::array<char, longest_keyword> upper{};
  std::size_t size = 0;
  std::uint16_t roles = 0;
  bool present = false;
  bool known = false;  // one of the listed keywords (then `upper` holds it)

  std::string_view text() const { return known ? std::string_view(upper.data(), size) : std::string_view(); }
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

LineWord classify(std::string_view word) {
  LineWord out;
  out.present = true;
  if (word.size() > longest_keyword) return out;
  char first = word[0] >= 'a' && word[0] <= 'z' ? static_cast<char>(word[0] - 'a' + 'A') : word[0];
  if (first < 'A' || first > 'Z') return out;
  const Bucket& bucket = keyword_buckets[bucket_of(word.size(), first)];
  if (bucket[0] == no_keyword) return out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char ch = word[i];
    out.upper[i] = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
  }
  const PackedWord key = pack(std::string_view(out.upper.data(), word.size()));
  for (std::uint8_t index : bucket) {
    if (index == no_keyword) break;
    if (packed_keywords[index] == key) {
      out.size = word.size();
      out.roles = keywords[index].roles;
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
  if (!before.empty() && trim_end(before).size() == before.size()) return false;
  return is_one_of(line.substr(before.size()), continuation_words);
}

class Formatter {
 public:
  explicit Formatter(const FormatOptions& options) : options_(options) {}

  void line(std::string_view line) {
    code_skeleton(line, in_block_comment_, skeleton_);
    if (options_.trim_trailing_whitespace) line = trim_end(line);
    WordScanner words(skeleton_);
    std::string_view word;
    LineWord w0, w1;
    if (words.next(word)) {
      w0 = classify(word);
      if (words.next(word)) w1 = classify(word);
    }

    std::string_view body = trim_start(line);
    // With trimming on, the line has no trailing white space left to look past.
    if (options_.trim_trailing_whitespace ? body.empty() : trim_end(body).empty()) {
      emit_empty();
      prev_continued_ = false;
      return;
    }
    if (prev_continued_) {
      emit_raw(line);
      prev_continued_ = line_continues(line);
      return;
    }
    prev_continued_ = line_continues(line);
    if (!w0.present) {
      emit(body, stack_.size());
      return;
    }
    if (body.front() == '#') {
      emit(body, 0);
      return;
    }
    if (w0.has(plain_closer)) {
      if (!stack_.empty()) {
        IndentKind popped = stack_.back();
        stack_.pop_back();
        while (popped == IndentKind::CaseArm && !stack_.empty()) {
          popped = stack_.back();
          stack_.pop_back();
        }
      }
      emit(body, stack_.size());
      return;
    }
    if (w0.has(routine_closer)) {
      cut_routine();
      emit(body, stack_.size());
      return;
    }
    if (w0.has(middle)) {
      emit(body, stack_.empty() ? 0 : stack_.size() - 1);
      return;
    }
    if (w0.has(case_arm)) {
      if (!stack_.empty() && stack_.back() == IndentKind::CaseArm) stack_.pop_back();
      if (!stack_.empty() && stack_.back() == IndentKind::DoCaseBlock) {
        emit(body, stack_.size());
        stack_.push_back(IndentKind::CaseArm);
        return;
      }
    }
    if (w0.is("METHOD") && !stack_.empty() && stack_.back() == IndentKind::ClassBody) {
      emit(body, stack_.size());
      return;
    }
    if (w0.has(routine_word) || (w0.has(routine_prefix) && w1.has(routine_word))) {
      cut_routine();
      emit(body, stack_.size());
      stack_.push_back(IndentKind::RoutineBody);
      return;
    }
    emit(body, stack_.size());
    if (opens_block(w0, w1)) {
      if (w0.is("DO") && w1.is("CASE")) {
        stack_.push_back(IndentKind::DoCaseBlock);
      } else if (w0.is("CLASS")) {
        stack_.push_back(IndentKind::ClassBody);
      } else {
        stack_.push_back(IndentKind::PlainBlock);
      }
    } else if (w0.has(storage_word) && w1.has(storage_target)) {
      bool class_body = w1.is("CLASS") && (w0.is("STATIC") || w0.is("USER"));
      stack_.push_back(class_body ? IndentKind::ClassBody : IndentKind::PlainBlock);
    }
  }

  std::string finish() {
    // Empty lines at the end go: cut after the last line that has text, without its LF.
    out_.resize(kept_ == 0 ? 0 : kept_ - 1);
    if (options_.final_newline) out_.push_back('\n');
    return std::move(out_);
  }

  void reserve(std::size_t size) { out_.reserve(size); }

 private:
  bool line_continues(std::string_view line) const {
    return options_.trim_trailing_whitespace ? continues(line) : is_continued(line);
  }

  // Drops the routine nearest the top and everything still open inside it.
  void cut_routine() {
    auto it = std::find(stack_.rbegin(), stack_.rend(), IndentKind::RoutineBody);
    if (it == stack_.rend()) return;
    stack_.erase(std::next(it).base(), stack_.end());
  }

  // Every emitted line is followed by LF in out_; kept_ marks the end of the last one with text.
  void emit_empty() { out_.push_back('\n'); }

  void emit_raw(std::string_view line) {
    out_.append(line);
    out_.push_back('\n');
    if (!line.empty()) kept_ = out_.size();
  }

  void emit(std::string_view body, std::size_t level) {
    std::size_t indent = options_.use_tabs ? level : level * options_.indent_width;
    out_.append(indent, options_.use_tabs ? '\t' : ' ');
    out_.append(body);
    out_.push_back('\n');
    if (indent + body.size() > 0) kept_ = out_.size();
  }

  const FormatOptions& options_;
  std::vector<IndentKind> stack_;
  bool in_block_comment_ = false;
  bool prev_continued_ = false;
  std::string out_;
  std::size_t kept_ = 0;
  std::string skeleton_;  // reused between lines
};

}  // namespace

std::string format_source(std::string_view text, const FormatOptions& options) {
  std::string upper;
  if (options.uppercase_keywords) {
    upper = uppercase_keywords(text);
    text = upper;
  }
  Formatter formatter(options);
  formatter.reserve(text.size() + text.size() / 4 + 1);
  std::size_t start = 0;
  while (true) {
    std::size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    formatter.line(line);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return formatter.finish();
}

bool is_continued(std::string_view line) { return continues(trim_end(line)); }

bool opens_block(std::optional<std::string_view> w0, std::optional<std::string_view> w1) {
  if (!w0) return false;
  return opens_block(classify(*w0), w1 ? classify(*w1) : LineWord{});
}

std::vector<std::string> normalized_words(std::string_view text) {
  std::vector<std::string> words;
  WordScanner scanner(text);
  std::string_view word;
  while (scanner.next(word)) {
    std::string& upper = words.emplace_back(word);
    for (char& ch : upper) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
  }
  return words;
}

}  // namespace advpl_format
