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

  // The next normalized word, or false at the end of the text.
  bool next(std::string& word) {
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
      word.assign(text_.data() + word_start, word_end - word_start);
      for (char& ch : word) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      }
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
    while (j < n) {
      char e = line[j];
      if (e == '"' || e == '\'' || e == '/' || e == '&') break;
      ++j;
    }
    out.append(line.substr(i, j - i));
    i = j;
  }
}

template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& set) {
  return std::find(set.begin(), set.end(), word) != set.end();
}

constexpr std::array<std::string_view, 12> plain_closers{
    "END",         "ENDIF",       "ENDDO",        "ENDCASE",      "ENDTRY", "NEXT",
    "ENDCLASS",    "ENDSEQUENCE", "ENDPROPERTY",  "ENDINTERFACE", "ENDNAMESPACE", "UNTIL"};
constexpr std::array<std::string_view, 5> middles{"ELSE", "ELSEIF", "CATCH", "FINALLY", "RECOVER"};
constexpr std::array<std::string_view, 3> routine_words{"FUNCTION", "PROCEDURE", "METHOD"};
constexpr std::array<std::string_view, 4> routine_prefixes{"USER", "MAIN", "STATIC", "PROTECTED"};
constexpr std::array<std::string_view, 11> block_openers{"IF",       "FOR",       "TRY",     "WHILE",
                                                         "BEGIN",    "CLASS",     "METHOD",  "FUNCTION",
                                                         "PROPERTY", "NAMESPACE", "INTERFACE"};
constexpr std::array<std::string_view, 3> storage_words{"PROTECTED", "STATIC", "USER"};
constexpr std::array<std::string_view, 4> storage_targets{"CLASS", "METHOD", "FUNCTION", "NAMESPACE"};
constexpr std::array<std::string_view, 10> continuation_words{"AND", "and", "OR", "or", "&&",
                                                              "||",  "+",   "-",  "*",  "/"};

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

class Formatter {
 public:
  explicit Formatter(const FormatOptions& options) : options_(options) {}

  void line(std::string_view line) {
    code_skeleton(line, in_block_comment_, skeleton_);
    const std::string& skeleton = skeleton_;
    if (options_.trim_trailing_whitespace) line = trim_end(line);
    WordScanner words(skeleton);
    bool has_w0 = words.next(w0_);
    bool has_w1 = has_w0 && words.next(w1_);
    if (!has_w1) w1_.clear();
    if (!has_w0) w0_.clear();

    std::string_view body = trim_start(line);
    if (trim_end(body).empty()) {
      emit_empty();
      prev_continued_ = false;
      return;
    }
    if (prev_continued_) {
      emit_raw(line);
      prev_continued_ = is_continued(line);
      return;
    }
    prev_continued_ = is_continued(line);
    if (!has_w0) {
      emit(body, stack_.size());
      return;
    }
    if (body.front() == '#') {
      emit(body, 0);
      return;
    }
    const std::string_view w0 = w0_;
    const std::string_view w1 = w1_;
    if (is_one_of(w0, plain_closers)) {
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
    if (w0 == "ENDFUNC" || w0 == "ENDFUNCTION") {
      cut_routine();
      emit(body, stack_.size());
      return;
    }
    if (is_one_of(w0, middles)) {
      emit(body, stack_.empty() ? 0 : stack_.size() - 1);
      return;
    }
    if (w0 == "CASE" || w0 == "OTHERWISE") {
      if (!stack_.empty() && stack_.back() == IndentKind::CaseArm) stack_.pop_back();
      if (!stack_.empty() && stack_.back() == IndentKind::DoCaseBlock) {
        emit(body, stack_.size());
        stack_.push_back(IndentKind::CaseArm);
        return;
      }
    }
    if (w0 == "METHOD" && !stack_.empty() && stack_.back() == IndentKind::ClassBody) {
      emit(body, stack_.size());
      return;
    }
    if (is_one_of(w0, routine_words) || (is_one_of(w0, routine_prefixes) && has_w1 && is_one_of(w1, routine_words))) {
      cut_routine();
      emit(body, stack_.size());
      stack_.push_back(IndentKind::RoutineBody);
      return;
    }
    emit(body, stack_.size());
    std::optional<std::string_view> first = w0;
    std::optional<std::string_view> second;
    if (has_w1) second = w1;
    if (opens_block(first, second)) {
      if (w0 == "DO" && w1 == "CASE") {
        stack_.push_back(IndentKind::DoCaseBlock);
      } else if (w0 == "CLASS") {
        stack_.push_back(IndentKind::ClassBody);
      } else {
        stack_.push_back(IndentKind::PlainBlock);
      }
    } else if (is_one_of(w0, storage_words) && has_w1 && is_one_of(w1, storage_targets)) {
      bool class_body = w1 == "CLASS" && (w0 == "STATIC" || w0 == "USER");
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
  std::string skeleton_, w0_, w1_;  // reused between lines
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

bool is_continued(std::string_view line) {
  line = trim_end(line);
  if (line.empty()) return false;
  if (line.back() == ',' || line.back() == ';') return true;
  // The last word starts after the last white-space character; every listed word is at most
  // three bytes long, so only the line's tail needs a look.
  std::size_t word_start = line.size();
  while (word_start > 0 && line.size() - word_start <= 3) {
    std::size_t start = word_start - 1;
    while (start > 0 && word_start - start < 4 && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80) --start;
    Char c = char_at(line, start);
    if (start + c.length == word_start && is_space(c.value)) break;
    word_start = start;
  }
  return is_one_of(line.substr(word_start), continuation_words);
}

bool opens_block(std::optional<std::string_view> w0, std::optional<std::string_view> w1) {
  if (!w0) return false;
  if (is_one_of(*w0, block_openers)) return true;
  return *w0 == "DO" && w1 && (*w1 == "WHILE" || *w1 == "CASE");
}

std::vector<std::string> normalized_words(std::string_view text) {
  std::vector<std::string> words;
  WordScanner scanner(text);
  std::string word;
  while (scanner.next(word)) words.push_back(word);
  return words;
}

}  // namespace advpl_format
