// A hand-written one-pass lexer. The loop looks at the byte at `pos`: ASCII bytes are
// classified through a 128-entry table, anything else is decoded and tested for the
// Alphabetic property. Comments and strings are scanned byte-wise (a UTF-8 continuation
// byte never equals a delimiter) and their columns counted afterwards, one per character.
// Words are upper-cased into a small stack buffer and looked up by length, so lexing
// allocates nothing but the token list.
#include "advpl-syntax/lexer.hpp"

#include <array>
#include <cstring>

#include "lexer_internal.hpp"
#include "unicode/unicode.hpp"

namespace advpl_syntax {
namespace {

enum AsciiClass : std::uint8_t {
  Other,
  Blank,
  Newline,
  Quote,
  Hash,
  Ampersand,
  Slash,
  Digit,
  Letter,  // letters and "_"
  Dot,
};

constexpr std::array<std::uint8_t, 128> make_ascii_classes() {
  std::array<std::uint8_t, 128> t{};
  t['\t'] = t['\r'] = t[' '] = Blank;
  t['\n'] = Newline;
  t['"'] = t['\''] = Quote;
  t['#'] = Hash;
  t['&'] = Ampersand;
  t['/'] = Slash;
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = Digit;
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = t[static_cast<std::size_t>(c + 32)] = Letter;
  t['_'] = Letter;
  t['.'] = Dot;
  return t;
}
constexpr std::array<std::uint8_t, 128> ascii_classes = make_ascii_classes();

bool is_ascii_digit(unsigned char b) { return b >= '0' && b <= '9'; }
bool is_hex_digit(unsigned char b) {
  return is_ascii_digit(b) || ((b | 0x20) >= 'a' && (b | 0x20) <= 'f');
}
bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// What a word is, once upper-cased. A word can carry several of these.
enum WordFlag : std::uint8_t {
  Keyword = 1,
  TlppWord = 2,      // a keyword only in TLPP mode
  DeclOpener = 4,    // the next plain word is the name being declared
  DeclSpecial = 8,   // INIT, MAIN, NEW: a declared name even though they are keywords
  TypeName = 16,
  TrueFalse = 32,
};

struct WordEntry {
  std::string_view word;
  std::uint8_t flags;
};

constexpr std::uint8_t kw = Keyword;
constexpr std::uint8_t kw_tlpp = Keyword | TlppWord;

// Every word the classifier knows; grouped by length below.
constexpr WordEntry known_words[] = {
    {"IF", kw}, {"THEN", kw}, {"ELSE", kw}, {"ELSEIF", kw}, {"ENDIF", kw}, {"END", kw},
    {"WHILE", kw}, {"ENDDO", kw}, {"DO", kw}, {"FOR", kw}, {"NEXT", kw}, {"TO", kw},
    {"STEP", kw}, {"EXIT", kw}, {"LOOP", kw}, {"CASE", kw}, {"ENDCASE", kw}, {"OTHERWISE", kw},
    {"RETURN", kw}, {"BEGIN", kw}, {"SEQUENCE", kw}, {"ENDSEQUENCE", kw}, {"TRY", kw_tlpp},
    {"CATCH", kw_tlpp}, {"FINALLY", kw_tlpp}, {"ENDTRY", kw_tlpp}, {"THROW", kw_tlpp}, {"BREAK", kw},
    {"CONTINUE", kw}, {"LOCAL", kw}, {"STATIC", kw}, {"PRIVATE", kw}, {"PUBLIC", kw},
    {"PROTECTED", kw}, {"DEFAULT", kw}, {"MEMVAR", kw}, {"DECLARE", kw}, {"PARAMETERS", kw},
    {"FORMAL", kw}, {"AS", kw}, {"VAR", kw}, {"OF", kw}, {"FUNCTION", kw | DeclOpener},
    {"ENDFUNC", kw}, {"ENDFUNCTION", kw}, {"USER", kw}, {"METHOD", kw | DeclOpener},
    {"CLASS", kw | DeclOpener}, {"ENDCLASS", kw}, {"CONSTRUCTOR", kw}, {"DESTRUCTOR", kw},
    {"INTERFACE", kw_tlpp | DeclOpener}, {"ENDINTERFACE", kw_tlpp}, {"IMPLEMENTS", kw},
    {"PROPERTY", kw_tlpp}, {"ENDPROPERTY", kw_tlpp}, {"NAMESPACE", kw_tlpp | DeclOpener},
    {"ENDNAMESPACE", kw_tlpp}, {"USING", kw_tlpp}, {"MODULAR", kw_tlpp}, {"SELF", kw}, {"SUPER", kw},
    {"NEW", kw | DeclSpecial}, {"DATA", kw}, {"MAIN", kw | DeclSpecial},
    {"INIT", kw | DeclSpecial}, {"ACTIVATE", kw}, {"ALIAS", kw}, {"AND", kw}, {"BETWEEN", kw},
    {"CENTERED", kw}, {"DEFINE", kw}, {"DIALOG", kw}, {"FROM", kw}, {"GET", kw}, {"NIL", kw},
    {"OR", kw}, {"NOT", kw}, {"PIXEL", kw}, {"SELECT", kw}, {"WHERE", kw}, {"SET", kw},
    {"MSGALERT", kw}, {"MSGSTOP", kw}, {"CONOUT", kw}, {"RESTORE", kw}, {"SAVE", kw},
    {"CHAR", TypeName}, {"DATE", TypeName}, {"JSON", TypeName}, {"VOID", TypeName},
    {"ARRAY", TypeName}, {"BLOCK", TypeName}, {"OBJECT", TypeName},
    {"STRING", TypeName}, {"DOUBLE", TypeName}, {"LOGICAL", TypeName},
    {"NUMERIC", TypeName}, {"INTEGER", TypeName}, {"DECIMAL", TypeName},
    {"VARIANT", TypeName}, {"BOOLEAN", TypeName}, {"VARIADIC", TypeName},
    {"CODEBLOCK", TypeName}, {"CHARACTER", TypeName},
    {"TRUE", TrueFalse}, {"FALSE", TrueFalse},
};

constexpr std::size_t longest_word = 12;  // ENDNAMESPACE, ENDINTERFACE

// A word of up to 12 bytes packed into two integers, so that a lookup compares integers.
struct PackedWord {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
  std::size_t length = 0;
};

constexpr PackedWord pack(std::string_view word) {
  PackedWord p;
  p.length = word.size();
  for (std::size_t i = 0; i < word.size(); ++i) {
    auto b = static_cast<std::uint64_t>(static_cast<unsigned char>(word[i]));
    if (i < 8) p.lo |= b << (8 * i);
    else p.hi |= b << (8 * (i - 8));
  }
  return p;
}

constexpr std::size_t slot_count = 512;

constexpr std::size_t slot_of(const PackedWord& p) {
  std::uint64_t h = (p.lo ^ (p.hi * 0x9E3779B97F4A7C15ULL) ^ p.length) * 0xFF51AFD7ED558CCDULL;
  return static_cast<std::size_t>(h >> 55) & (slot_count - 1);
}

// An open-addressing table of known_words keyed by the packed word; empty slots have length 0.
struct WordTable {
  std::array<PackedWord, slot_count> keys{};
  std::array<std::uint8_t, slot_count> flags{};
};

constexpr WordTable make_word_table() {
  WordTable t{};
  for (const WordEntry& e : known_words) {
    PackedWord p = pack(e.word);
    std::size_t slot = slot_of(p);
    while (t.keys[slot].length != 0) slot = (slot + 1) & (slot_count - 1);
    t.keys[slot] = p;
    t.flags[slot] = e.flags;
  }
  return t;
}
constexpr WordTable word_table = make_word_table();

// Flags of a packed upper-cased word; 0 for a word the classifier does not know.
std::uint8_t word_flags(const PackedWord& p) {
  for (std::size_t slot = slot_of(p);; slot = (slot + 1) & (slot_count - 1)) {
    const PackedWord& k = word_table.keys[slot];
    if (k.length == 0) return 0;
    if (k.lo == p.lo && k.hi == p.hi && k.length == p.length) return word_table.flags[slot];
  }
}

// True when a and b form one of the eighteen two-character operators:
// -> :: := == != <> <= >= += -= *= /= %= ++ -- ** =< =>
bool is_two_char_operator(char a, char b) {
  switch (a) {
    case '-': return b == '>' || b == '=' || b == '-';
    case ':': return b == ':' || b == '=';
    case '=': return b == '=' || b == '<' || b == '>';
    case '!': return b == '=';
    case '<': return b == '>' || b == '=';
    case '>': return b == '=';
    case '+': return b == '=' || b == '+';
    case '*': return b == '=' || b == '*';
    case '/': return b == '=';
    case '%': return b == '=';
    default: return false;
  }
}

class Lexer {
 public:
  Lexer(std::string_view src, bool tlpp) : src_(src), tlpp_(tlpp) {
    // Sources average five to six bytes a token: one reservation covers the common case
    // without regrowth, and stays small enough for the allocator to reuse between calls.
    tokens_.reserve(src.size() / 5 + 16);
  }

  std::vector<Token> run() {
    while (pos_ < src_.size()) step();
    return std::move(tokens_);
  }

 private:
  unsigned char byte_at(std::size_t i) const {
    return i < src_.size() ? static_cast<unsigned char>(src_[i]) : 0;
  }
  bool has(std::size_t i) const { return i < src_.size(); }

  // Moves pos to `to` over text holding no line feed; one column per character.
  void advance_on_line(std::size_t to) {
    for (std::size_t i = pos_; i < to; ++i)
      column_ += !is_continuation(static_cast<unsigned char>(src_[i]));
    pos_ = to;
  }
  // Moves pos to `to` over ASCII text holding no line feed.
  void advance_ascii(std::size_t to) {
    column_ += static_cast<std::uint32_t>(to - pos_);
    pos_ = to;
  }
  // Moves pos to `to` over any text, line feeds included.
  void advance_lines(std::size_t to) {
    for (std::size_t i = pos_; i < to; ++i) {
      auto b = static_cast<unsigned char>(src_[i]);
      if (b == '\n') {
        ++line_;
        column_ = 1;
      } else {
        column_ += !is_continuation(b);
      }
    }
    pos_ = to;
  }

  void begin_token() {
    start_ = pos_;
    start_line_ = line_;
    start_column_ = column_;
  }
  void emit(TokenKind kind) { tokens_.push_back(Token{start_, pos_, start_line_, start_column_, kind}); }

  // True when the character at i is a word character; sets its byte length.
  bool word_char_at(std::size_t i, std::size_t& length) const {
    auto b = static_cast<unsigned char>(src_[i]);
    if (b < 0x80) {
      length = 1;
      std::uint8_t cls = ascii_classes[b];
      return cls == Letter || cls == Digit;
    }
    unicode::Decoded d = unicode::decode_utf8(src_, i);
    length = d.length;
    return unicode::is_alphabetic(d.value) || unicode::is_numeric(d.value);
  }

  // Moves pos past the run of word characters that starts there.
  void skip_word_chars() {
    const std::size_t n = src_.size();
    for (;;) {
      std::size_t i = pos_;
      while (i < n) {
        auto b = static_cast<unsigned char>(src_[i]);
        if (b >= 0x80 || (ascii_classes[b] != Letter && ascii_classes[b] != Digit)) break;
        ++i;
      }
      column_ += static_cast<std::uint32_t>(i - pos_);
      pos_ = i;
      std::size_t length = 0;
      if (pos_ >= n || static_cast<unsigned char>(src_[pos_]) < 0x80 || !word_char_at(pos_, length))
        return;
      pos_ += length;
      ++column_;
    }
  }

  // Moves pos past one character of `length` bytes, never past a line feed.
  void advance_char(std::size_t length) {
    pos_ += length;
    ++column_;
  }

  void step() {
    auto b = static_cast<unsigned char>(src_[pos_]);
    if (b >= 0x80) {
      unicode::Decoded d = unicode::decode_utf8(src_, pos_);
      begin_token();
      advance_char(d.length);
      if (unicode::is_alphabetic(d.value)) return word();
      return emit(TokenKind::Operator);
    }
    switch (ascii_classes[b]) {
      case Blank: {
        // Indentation comes in runs.
        std::size_t i = pos_ + 1;
        while (i < src_.size() && (src_[i] == ' ' || src_[i] == '\t' || src_[i] == '\r')) ++i;
        column_ += static_cast<std::uint32_t>(i - pos_);
        pos_ = i;
        return;
      }
      case Newline:
        ++pos_;
        ++line_;
        column_ = 1;
        return;
      case Quote:
        begin_token();
        return string(b);
      case Hash:
        begin_token();
        advance_char(1);
        skip_word_chars();
        return emit(TokenKind::Directive);
      case Ampersand:
        begin_token();
        if (byte_at(pos_ + 1) == '&') return line_comment();
        advance_char(1);
        skip_word_chars();
        return emit(TokenKind::Macro);
      case Slash:
        if (byte_at(pos_ + 1) == '/') {
          begin_token();
          return line_comment();
        }
        if (byte_at(pos_ + 1) == '*') {
          begin_token();
          return block_comment();
        }
        break;
      case Digit:
        begin_token();
        return number();
      case Letter:
        begin_token();
        advance_char(1);
        return word();
      case Dot:
        begin_token();
        return dot();
      default:
        break;
    }
    begin_token();
    operator_or_punctuation();
  }

  void string(unsigned char quote) {
    std::size_t i = pos_ + 1;
    const std::size_t n = src_.size();
    while (i < n) {
      auto b = static_cast<unsigned char>(src_[i]);
      if (b == '\n' || (b == '\r' && byte_at(i + 1) == '\n')) break;
      if (b == quote) {
        if (byte_at(i + 1) == quote) {
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      ++i;
    }
    advance_on_line(i);
    emit(TokenKind::String);
  }

  void line_comment() {
    const void* nl = std::memchr(src_.data() + pos_, '\n', src_.size() - pos_);
    std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - src_.data()) : src_.size();
    advance_on_line(end);
    emit(TokenKind::LineComment);
  }

  void block_comment() {
    std::size_t close = src_.find("*/", pos_ + 2);
    advance_lines(close == std::string_view::npos ? src_.size() : close + 2);
    emit(TokenKind::BlockComment);
  }

  void number() {
    std::size_t i = pos_;
    unsigned char next = byte_at(i + 1);
    if (src_[i] == '0' && (next == 'x' || next == 'X')) {
      i += 2;
      while (has(i) && is_hex_digit(byte_at(i))) ++i;
    } else if (src_[i] == '0' && (next == 'b' || next == 'B')) {
      i += 2;
      while (has(i) && (byte_at(i) == '0' || byte_at(i) == '1')) ++i;
    } else {
      while (has(i) && is_ascii_digit(byte_at(i))) ++i;
      if (byte_at(i) == '.' && is_ascii_digit(byte_at(i + 1))) {
        i += 1;
        while (has(i) && is_ascii_digit(byte_at(i))) ++i;
      }
      unsigned char e = byte_at(i);
      if (e == 'e' || e == 'E') {
        unsigned char s = byte_at(i + 1);
        if (is_ascii_digit(s)) {
          i += 1;
        } else if ((s == '+' || s == '-') && is_ascii_digit(byte_at(i + 2))) {
          i += 2;
        } else {
          advance_ascii(i);
          return emit(TokenKind::Number);
        }
        while (has(i) && is_ascii_digit(byte_at(i))) ++i;
      }
    }
    advance_ascii(i);
    emit(TokenKind::Number);
  }

  // A word whose first character has been consumed.
  void word() {
    skip_word_chars();
    std::size_t length = pos_ - start_;
    std::uint8_t flags = 0;
    if (length <= longest_word) {
      PackedWord p;
      p.length = length;
      for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<std::uint64_t>(static_cast<unsigned char>(src_[start_ + i]));
        if (c >= 'a' && c <= 'z') c -= 32;
        if (i < 8) p.lo |= c << (8 * i);
        else p.hi |= c << (8 * (i - 8));
      }
      flags = word_flags(p);
    }
    emit(classify(flags));
  }

  TokenKind classify(std::uint8_t flags) {
    if ((flags & TlppWord) && !tlpp_) return TokenKind::Identifier;
    if (flags & TrueFalse) return TokenKind::Logical;
    if (expect_decl_name_ && (flags & DeclSpecial)) {
      expect_decl_name_ = false;
      return TokenKind::Function;
    }
    if (flags & Keyword) {
      expect_decl_name_ = (flags & DeclOpener) != 0;
      return TokenKind::Keyword;
    }
    if (flags & TypeName) return TokenKind::Type;
    if (expect_decl_name_) {
      expect_decl_name_ = false;
      return TokenKind::Function;
    }
    return TokenKind::Identifier;
  }

  void dot() {
    // A logical dot word has one to three ASCII letters between its dots, so the closing
    // dot, if any, lies within four bytes of the opening one.
    std::size_t close = 0;
    for (std::size_t k = 1; k <= 4 && has(pos_ + k); ++k) {
      if (src_[pos_ + k] == '.') {
        close = pos_ + k;
        break;
      }
    }
    if (close > pos_ + 1) {
      char upper[3];
      std::size_t length = close - pos_ - 1;
      for (std::size_t i = 0; i < length; ++i) {
        char c = src_[pos_ + 1 + i];
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
      }
      std::string_view inner(upper, length);
      if (inner == "T" || inner == "F" || inner == "Y" || inner == "N" || inner == "AND" ||
          inner == "OR" || inner == "NOT") {
        advance_ascii(close + 1);
        return emit(TokenKind::Logical);
      }
    }
    advance_ascii(pos_ + 1);
    emit(TokenKind::Punctuation);
  }

  void operator_or_punctuation() {
    if (src_.size() - pos_ >= 2 && is_two_char_operator(src_[pos_], src_[pos_ + 1])) {
      advance_ascii(pos_ + 2);
      return emit(TokenKind::Operator);
    }
    auto b = static_cast<unsigned char>(src_[pos_]);
    switch (b) {
      case '(': case ')': case ',': case ';': case '[': case ']': case '{': case '}': case '|':
        advance_ascii(pos_ + 1);
        return emit(TokenKind::Punctuation);
      default:
        advance_ascii(pos_ + 1);
        return emit(TokenKind::Operator);
    }
  }

  std::string_view src_;
  bool tlpp_;
  std::size_t pos_ = 0;
  std::uint32_t line_ = 1;
  std::uint32_t column_ = 1;
  bool expect_decl_name_ = false;
  std::vector<Token> tokens_;
  // Where the token being read began.
  std::size_t start_ = 0;
  std::uint32_t start_line_ = 1;
  std::uint32_t start_column_ = 1;
};

}  // namespace

std::string_view token_kind_name(TokenKind kind) {
  switch (kind) {
    case TokenKind::LineComment:
    case TokenKind::BlockComment:
      return "comment";
    case TokenKind::String:
      return "string";
    case TokenKind::Number:
      return "number";
    case TokenKind::Logical:
      return "logical";
    case TokenKind::Keyword:
      return "keyword";
    case TokenKind::Type:
      return "type";
    case TokenKind::Directive:
      return "directive";
    case TokenKind::Operator:
      return "operator";
    case TokenKind::Punctuation:
      return "punctuation";
    case TokenKind::Identifier:
      return "identifier";
    case TokenKind::Function:
      return "function";
    case TokenKind::Macro:
      return "macro";
  }
  return "identifier";
}

std::vector<Token> tokenize(std::string_view src, bool tlpp) { return Lexer(src, tlpp).run(); }

bool is_tlpp_type_name(std::string_view word) {
  return word.size() <= longest_word && (word_flags(pack(word)) & TypeName) != 0;
}

}  // namespace advpl_syntax
