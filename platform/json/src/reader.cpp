// The reader: a recursive descent over the bytes, bounded at 128 levels of nesting, that builds
// a compact tree (16-byte slots; the children of a container gather on a stack shared by all
// levels and are copied next to each other when it closes; a string without escapes points into
// the text, one with escapes is decoded into blocks). The generic value is made from that tree;
// `reformat` reads and writes in one pass without it (see Streamer); both run one grammar (see
// Grammar). Every fault is reported at one byte offset, by these rules:
//   - the end of the text: the "EOF while parsing ..." message of what was open (a list, an
//     object, a string, or a value that was due), placed after the last byte;
//   - a byte that cannot begin a value, or that breaks the expected `:`, `,` `]` `}`, a key, a
//     literal (true/false/null), an escape or a number: placed at that byte;
//   - a comma before "]" or "}": at the bracket; text after the value: at its first byte;
//   - nesting: at the opening bracket of the 128th level;
//   - a number outside the double range: at its last byte;
//   - a lone trailing surrogate escape: at its last hex digit; a leading surrogate escape not
//     followed by "\u": at the first byte that breaks the "\u", and followed by an escape that is
//     not a trailing surrogate: at that escape's last hex digit;
//   - a string byte that is not valid UTF-8: at the first byte that makes the sequence invalid
//     ("invalid unicode code point").
// Line and column are worked out from the offset only when a fault is reported.
#include <algorithm>
#include <array>
#include <cstring>
#include <charconv>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "json_internal.hpp"
#include "unicode/unicode.hpp"

namespace json {
namespace detail {

std::vector<std::size_t> line_starts(std::string_view text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  return starts;
}

Error error_at(const std::vector<std::size_t>& starts, std::size_t size, std::size_t offset,
               std::string message) {
  // The line holding `offset`: the last start at or before it. A fault at an LF belongs to the
  // line that the LF ends.
  auto it = std::upper_bound(starts.begin(), starts.end(), offset);
  std::size_t line = static_cast<std::size_t>(it - starts.begin());
  std::size_t start = *(it - 1);
  std::size_t column = offset - start + (offset < size ? 1 : 0);
  return Error{std::move(message), line, column};
}

Error error_in(std::string_view text, std::size_t offset, std::string message) {
  // As error_at, without a table of every line of a text that may hold millions of them.
  auto before = text.substr(0, offset);
  std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t last_break = before.rfind('\n');
  std::size_t start = last_break == std::string_view::npos ? 0 : last_break + 1;
  std::size_t column = offset - start + (offset < text.size() ? 1 : 0);
  return Error{std::move(message), line, column};
}

namespace {

constexpr int max_depth = 128;  // the outermost container is level 1; level 128 is refused
constexpr std::size_t index_threshold = 16;  // members from which repeated keys are found by hash

bool is_blank(char c) {
  constexpr std::uint64_t blanks = (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\r');
  auto b = static_cast<unsigned char>(c);
  return b <= ' ' && ((blanks >> b) & 1) != 0;
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}


// Bytes that a string holds as they are: printable ASCII other than '"' and '\'.
constexpr std::array<bool, 256> plain_byte = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return t;
}();

std::uint64_t address(const char* p) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
}

// The lexical half shared by the tree builder and the streaming reformatter: blanks, literals,
// strings and numbers, and the first fault with its offset.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  Error make_error() const { return error_in(text_, fault_offset_, fault_message_); }
  std::size_t fault_offset() const { return fault_offset_; }
  const char* fault_message() const { return fault_message_; }

 protected:
  // Records the first fault; returns false so that callers can `return fail(...)`.
  bool fail(std::size_t offset, const char* message) {
    fault_offset_ = offset;
    fault_message_ = message;
    return false;
  }

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  void skip_blanks() {
    std::size_t at = pos_;
    while (at < text_.size() && is_blank(text_[at])) ++at;
    pos_ = at;
  }

  bool literal(std::string_view word) {
    for (std::size_t i = 1; i < word.size(); ++i) {
      if (pos_ + i >= text_.size()) return fail(text_.size(), "EOF while parsing a value");
      if (text_[pos_ + i] != word[i]) return fail(pos_ + i, "expected ident");
    }
    pos_ += word.size();
    return true;
  }

  // Four hex digits at `pos_`, which is left after them.
  bool hex4(std::uint32_t& cp) {
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return fail(pos_, "EOF while parsing a string");
      int h = hex_value(peek());
      if (h < 0) return fail(pos_, "unexpected end of hex escape");
      cp = cp * 16 + static_cast<std::uint32_t>(h);
      ++pos_;
    }
    return true;
  }

  // After "\u": the code point of the escape (and of a trailing surrogate escape with it).
  bool unicode_escape(std::string& out) {
    std::uint32_t cp = 0;
    if (!hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(pos_ - 1, "invalid unicode code point");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      for (char want : {'\\', 'u'}) {
        if (at_end()) return fail(pos_, "EOF while parsing a string");
        if (peek() != want) return fail(pos_, "lone leading surrogate in hex escape");
        ++pos_;
      }
      std::uint32_t low = 0;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail(pos_ - 1, "lone leading surrogate in hex escape");
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, cp);
    return true;
  }

  // Checks one UTF-8 sequence whose first byte `lead` (>= 0x80) is at `pos_` and steps over it.
  bool utf8_sequence(unsigned char lead_byte) {
    const unicode::Utf8Lead lead = unicode::utf8_lead(lead_byte);
    if (lead.continuations == 0) return fail(pos_, "invalid unicode code point");
    for (std::size_t i = 1; i <= lead.continuations; ++i) {
      if (pos_ + i >= text_.size()) return fail(text_.size(), "EOF while parsing a string");
      auto c = static_cast<unsigned char>(text_[pos_ + i]);
      bool fits = i == 1 ? (c >= lead.low && c <= lead.high) : (c >= 0x80 && c <= 0xBF);
      if (!fits) return fail(pos_ + i, "invalid unicode code point");
    }
    pos_ += std::size_t{lead.continuations} + 1;
    return true;
  }

  // Steps over the plain bytes at `pos_`, eight at a time while they are there.
  void skip_plain() {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const char* data = text_.data();
    std::size_t size = text_.size();
    std::size_t at = pos_;
    while (size - at >= 8) {
      std::uint64_t w;
      std::memcpy(&w, data + at, 8);
      // The high bit of each byte below 0x20, at or above 0x80, or equal to '"' or '\\'. A
      // borrow can set it in a byte above such a byte too, never below the first one, so the
      // lowest bit set is the first byte that is not plain.
      std::uint64_t hits = ((w - ones * 0x20) | w | ((w ^ (ones * '"')) - ones) |
                            ((w ^ (ones * '\\')) - ones)) & highs;
      if (hits != 0) {
        pos_ = at + static_cast<std::size_t>(std::countr_zero(hits) / 8);
        return;
      }
      at += 8;
    }
    while (at < size && plain_byte[static_cast<unsigned char>(data[at])]) ++at;
    pos_ = at;
  }

  // A string at `pos_` (on its opening quote); `pos_` is left after the closing quote. Without
  // escapes `bytes` are those in the text (which need no escape when written) and `plain` is
  // set; with them they are decoded into `scratch_`, valid until the next string.
  bool scan_string(std::string_view& bytes, bool& plain) {
    ++pos_;
    std::size_t run = pos_;  // first byte not yet copied to `scratch_`
    bool escaped = false;
    for (;;) {
      skip_plain();
      if (at_end()) return fail(pos_, "EOF while parsing a string");
      auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        if (!escaped) {
          bytes = text_.substr(run, pos_ - run);
        } else {
          scratch_.append(text_.data() + run, pos_ - run);
          bytes = scratch_;
        }
        plain = !escaped;
        ++pos_;
        return true;
      }
      if (c >= 0x80) {
        if (!utf8_sequence(c)) return false;
        continue;
      }
      if (c < 0x20) {
        return fail(pos_, "control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (!escaped) {
        escaped = true;
        scratch_.clear();
      }
      scratch_.append(text_.data() + run, pos_ - run);
      ++pos_;  // the backslash
      if (at_end()) return fail(pos_, "EOF while parsing a string");
      char e = peek();
      ++pos_;
      switch (e) {
        case '"': scratch_ += '"'; break;
        case '\\': scratch_ += '\\'; break;
        case '/': scratch_ += '/'; break;
        case 'b': scratch_ += '\b'; break;
        case 'f': scratch_ += '\f'; break;
        case 'n': scratch_ += '\n'; break;
        case 'r': scratch_ += '\r'; break;
        case 't': scratch_ += '\t'; break;
        case 'u':
          if (!unicode_escape(scratch_)) return false;
          break;
        default: return fail(pos_ - 1, "invalid escape");
      }
      run = pos_;
    }
  }

  void digits() {
    std::size_t at = pos_;
    while (at < text_.size() && is_digit(text_[at])) ++at;
    pos_ = at;
  }

  // The shape of a number checked by `number_grammar`.
  struct NumberText {
    std::size_t start;    // the sign or first digit
    std::size_t int_end;  // after the integer digits
    bool fraction;
    bool exponent;
  };

  // Steps over a number at `pos_`, checking its grammar.
  bool number_grammar(NumberText& n) {
    n.start = pos_;
    if (peek() == '-') ++pos_;
    if (at_end()) return fail(pos_, "invalid number");
    if (peek() == '0') {
      ++pos_;
      if (!at_end() && is_digit(peek())) return fail(pos_, "invalid number");
    } else if (is_digit(peek())) {
      digits();
    } else {
      return fail(pos_, "invalid number");
    }
    n.int_end = pos_;
    n.fraction = !at_end() && peek() == '.';
    if (n.fraction) {
      ++pos_;
      if (at_end() || !is_digit(peek())) return fail(pos_, "invalid number");
      digits();
    }
    n.exponent = !at_end() && (peek() == 'e' || peek() == 'E');
    if (n.exponent) {
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (at_end() || !is_digit(peek())) return fail(pos_, "invalid number");
      digits();
    }
    return true;
  }

  // The number checked as `n` (ending at `pos_`) as an integer slot when it is one that fits,
  // else as a double.
  bool number_value(Slot& out, const NumberText& n) {
    bool negative = text_[n.start] == '-';
    if (!n.fraction && !n.exponent &&
        integer(out, n.start + (negative ? 1 : 0), n.int_end, negative)) {
      return true;
    }
    return floating(out, n.start);
  }

  bool number(Slot& out) {
    NumberText n;
    return number_grammar(n) && number_value(out, n);
  }

  // The integer digits [from, to) as u64 (or i64 when negative); false when they do not fit.
  bool integer(Slot& out, std::size_t from, std::size_t to, bool negative) {
    std::uint64_t n = 0;
    for (std::size_t i = from; i < to; ++i) {
      auto d = static_cast<std::uint64_t>(text_[i] - '0');
      if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return false;
      n = n * 10 + d;
    }
    if (!negative) {
      out = Slot::make(Kind::Unsigned, n);
      return true;
    }
    constexpr std::uint64_t min_magnitude = std::uint64_t{1} << 63;
    // "-0" is the double -0.0: no integer keeps its sign.
    if (n == 0 || n > min_magnitude) return false;
    // The two's complement of the magnitude is the negative number's bits.
    out = Slot::make(Kind::Signed, ~n + 1);
    return true;
  }

  bool floating(Slot& out, std::size_t start) {
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    double d = 0;
    auto res = std::from_chars(first, last, d);
    if (res.ec == std::errc::result_out_of_range) {
      if (overflows(start)) return fail(pos_ - 1, "number out of range");
      // Too small for a double: it reads as zero, keeping its sign.
      d = text_[start] == '-' ? -0.0 : 0.0;
    } else if (res.ec != std::errc() || res.ptr != last) {
      return fail(pos_ - 1, "invalid number");  // not expected: the grammar was checked above
    }
    out = Slot::make(Kind::Double, std::bit_cast<std::uint64_t>(d));
    return true;
  }

  // Whether the number [start, pos_) lies above the double range rather than below it: the sign
  // of the decimal position of its first non-zero digit, exponent included.
  bool overflows(std::size_t start) const {
    std::size_t i = start;
    if (text_[i] == '-') ++i;
    long long magnitude = 0;
    bool found = false;
    bool after_point = false;
    long long zeros_after_point = 0;
    long long int_digits = 0;
    for (; i < pos_ && text_[i] != 'e' && text_[i] != 'E'; ++i) {
      char c = text_[i];
      if (c == '.') {
        after_point = true;
        continue;
      }
      if (!found && c != '0') {
        found = true;
        magnitude = after_point ? -zeros_after_point : 0;
      }
      if (!after_point) {
        if (found) ++int_digits;
      } else if (!found) {
        ++zeros_after_point;
      }
    }
    if (!found) return false;
    if (int_digits > 0) magnitude = int_digits;
    long long exponent = 0;
    if (i < pos_) {
      ++i;
      bool exp_negative = false;
      if (text_[i] == '+' || text_[i] == '-') exp_negative = text_[i++] == '-';
      for (; i < pos_; ++i) {
        // Saturate: only the sign of the sum matters, and exponents this long are extreme.
        if (exponent < 1'000'000'000'000LL) exponent = exponent * 10 + (text_[i] - '0');
      }
      if (exp_negative) exponent = -exponent;
    }
    // Digit counts above 2^40 cannot occur in memory, so the sum cannot overflow.
    return magnitude + exponent > 0;
  }

  std::string_view text_;
  std::string scratch_;
  std::size_t pos_ = 0;
  std::size_t fault_offset_ = 0;
  const char* fault_message_ = "";
};

// What the builder's key step leaves the object loop to do.
enum class KeyStep {
  go_on,      // the key was read: its `:` and value follow
  read_whole, // the builder read the whole object itself; `pos_` is after it
  fault,
};

// The grammar of values, lists and objects, written once for the tree builder and the streaming
// reformatter, so that both find the same faults in the same order at the same places. `Builder`
// derives from it and is told of each step through hooks that the compiler inlines (no call
// through a table per value). `Item` is what one value leaves behind: a slot for the tree,
// nothing for the writer.
template <class Builder>
class Grammar : public Scanner {
 public:
  using Scanner::Scanner;

 protected:
  // One value at `pos_` (blanks before it allowed) into `out`, inside `depth` open containers.
  // `key_last` is the offset of the closing quote of its key (members only).
  template <class Item>
  bool value(Item& out, int depth, std::size_t key_last) {
    skip_blanks();
    if (at_end()) return fail(pos_, "EOF while parsing a value");
    auto node = self().value_begin(key_last);
    bool ok = false;
    switch (peek()) {
      case '[': ok = array(out, depth + 1); break;
      case '{': ok = object(out, depth + 1); break;
      case '"': ok = self().on_string(out); break;
      case 't': ok = word(out, "true", Slot::make(Kind::Bool, 1)); break;
      case 'f': ok = word(out, "false", Slot::make(Kind::Bool, 0)); break;
      case 'n': ok = word(out, "null", Slot::make(Kind::Null, 0)); break;
      default:
        if (peek() == '-' || is_digit(peek())) {
          ok = self().on_number(out);
        } else {
          return fail(pos_, "expected value");
        }
    }
    if (!ok) return false;
    self().value_end(node);
    return true;
  }

 private:
  Builder& self() { return static_cast<Builder&>(*this); }

  template <class Item>
  bool word(Item& out, std::string_view w, Slot slot) {
    if (!literal(w)) return false;
    self().on_word(out, w, slot);
    return true;
  }

  template <class Item>
  bool array(Item& out, int level) {
    if (level >= max_depth) return fail(pos_, "recursion limit exceeded");
    ++pos_;  // '['
    skip_blanks();
    if (at_end()) return fail(pos_, "EOF while parsing a list");
    if (peek() == ']') {
      ++pos_;
      self().empty_array(out);
      return true;
    }
    auto list = self().array_open(level);
    for (;;) {
      self().item_before(list);
      Item item;
      if (!value(item, level, 0)) return false;
      self().item_after(list, item);
      skip_blanks();
      if (at_end()) return fail(pos_, "EOF while parsing a list");
      char c = peek();
      if (c == ']') {
        ++pos_;
        break;
      }
      if (c != ',') return fail(pos_, "expected `,` or `]`");
      ++pos_;
      skip_blanks();
      if (at_end()) return fail(pos_, "EOF while parsing a value");
      if (peek() == ']') return fail(pos_, "trailing comma");
      self().item_comma(list);
    }
    self().array_close(list, out);
    return true;
  }

  template <class Item>
  bool object(Item& out, int level) {
    if (level >= max_depth) return fail(pos_, "recursion limit exceeded");
    std::size_t open = pos_;
    ++pos_;  // '{'
    skip_blanks();
    if (at_end()) return fail(pos_, "EOF while parsing an object");
    if (peek() == '}') {
      ++pos_;
      self().empty_object(out);
      return true;
    }
    if (peek() != '"') return fail(pos_, "key must be a string");
    auto members = self().object_open(open, level);
    for (;;) {
      KeyStep step = self().member_key(members);
      if (step == KeyStep::fault) return false;
      if (step == KeyStep::read_whole) return true;
      std::size_t key_last = pos_ - 1;
      skip_blanks();
      if (at_end()) return fail(pos_, "EOF while parsing an object");
      if (peek() != ':') return fail(pos_, "expected `:`");
      ++pos_;
      self().member_colon(members);
      Item item;
      if (!value(item, level, key_last)) return false;
      self().member_value(members, item);
      skip_blanks();
      if (at_end()) return fail(pos_, "EOF while parsing an object");
      char c = peek();
      if (c == '}') {
        ++pos_;
        break;
      }
      if (c != ',') return fail(pos_, "expected `,` or `}`");
      ++pos_;
      skip_blanks();
      if (at_end()) return fail(pos_, "EOF while parsing a value");
      if (peek() == '}') return fail(pos_, "trailing comma");
      if (peek() != '"') return fail(pos_, "key must be a string");
      self().member_comma(members);
    }
    self().object_close(members, out);
    return true;
  }
};

// Builds the compact tree.
class Parser : public Grammar<Parser> {
 public:
  Parser(std::string_view text, Tree& tree, std::vector<Span>* spans)
      : Grammar(text), tree_(tree), spans_(spans) {}

  base::Result<void, Error> run() {
    // A document takes one child slot per 6 bytes or so, and never more than one per 2 bytes;
    // reserving only takes address space, pages are touched as slots are written.
    tree_.slots.reserve(text_.size() / 4 + 16);
    prefer_huge_pages(tree_.slots.data(), tree_.slots.capacity() * sizeof(Slot));
    if (!value(tree_.root, 0, 0)) return base::fail(make_error());
    skip_blanks();
    if (pos_ < text_.size()) {
      fail(pos_, "trailing characters");
      return base::fail(make_error());
    }
    return {};
  }

  // Reads the one value at `at` into the tree's root, with `depth` containers open around it;
  // false on a fault (see make_error). Gives the offset after the value.
  bool run_at(std::size_t at, int depth, std::size_t& after) {
    pos_ = at;
    if (!value(tree_.root, depth, 0)) return false;
    after = pos_;
    return true;
  }

 private:
  friend class Grammar<Parser>;

  // The members of an object being read: they gather on the stack from `base` as key and value
  // slots. Once an object grows past a few members its repeated keys are found through a hash
  // index, so that an object of a million keys is still read in linear time.
  struct Members {
    std::size_t base;
    std::unordered_map<std::string_view, std::size_t> index;
    Slot key;
  };

  // The span of a value opens before it and closes after it (when spans are wanted).
  std::size_t value_begin(std::size_t key_last) {
    if (!spans_) return 0;
    std::size_t node = spans_->size();
    spans_->push_back(Span{pos_, pos_, key_last, 0});
    return node;
  }
  void value_end(std::size_t node) {
    if (!spans_) return;
    (*spans_)[node].last = pos_ - 1;
    (*spans_)[node].next = spans_->size();
  }

  void on_word(Slot& out, std::string_view, Slot slot) { out = slot; }
  bool on_number(Slot& out) { return number(out); }

  // A string slot: pointing at the text without escapes, or at its decoded bytes in the blocks.
  bool on_string(Slot& out) {
    std::string_view bytes;
    bool plain = false;
    if (!scan_string(bytes, plain)) return false;
    if (!plain) bytes = tree_.keep(bytes);
    out = Slot::make(Kind::String, address(bytes.data()), bytes.size(), plain);
    return true;
  }

  void empty_array(Slot& out) { out = Slot::make(Kind::Array, 0, 0); }
  std::size_t array_open(int) { return stack_.size(); }
  void item_before(std::size_t) {}
  void item_after(std::size_t, const Slot& item) { stack_.push_back(item); }
  void item_comma(std::size_t) {}
  void array_close(std::size_t base, Slot& out) {
    out = close(Kind::Array, base, stack_.size() - base);
  }

  void empty_object(Slot& out) { out = Slot::make(Kind::Object, 0, 0); }
  Members object_open(std::size_t, int) { return Members{stack_.size(), {}, Slot{}}; }
  KeyStep member_key(Members& m) { return on_string(m.key) ? KeyStep::go_on : KeyStep::fault; }
  void member_colon(Members&) {}
  void member_value(Members& m, const Slot& item) {
    if (spans_) {
      // Every member keeps its own span, so none is merged away.
      stack_.push_back(m.key);
      stack_.push_back(item);
    } else {
      store(m.base, m.index, m.key, item);
    }
  }
  void member_comma(Members&) {}
  void object_close(Members& m, Slot& out) {
    out = close(Kind::Object, m.base, (stack_.size() - m.base) / 2);
  }

  // Moves the children gathered on the stack from `base` into the tree, next to each other.
  Slot close(Kind kind, std::size_t base, std::size_t count) {
    std::size_t first = tree_.slots.size();
    tree_.slots.insert(tree_.slots.end(), stack_.begin() + static_cast<std::ptrdiff_t>(base),
                       stack_.end());
    stack_.resize(base);
    return Slot::make(kind, first, count);
  }

  // A repeated key keeps its first place and takes the last value.
  void store(std::size_t base, std::unordered_map<std::string_view, std::size_t>& index, Slot key,
             Slot item) {
    std::size_t count = (stack_.size() - base) / 2;
    std::string_view name = key.text();
    if (count < index_threshold) {
      for (std::size_t i = base; i < stack_.size(); i += 2) {
        if (stack_[i].text() == name) {
          stack_[i + 1] = item;
          return;
        }
      }
      stack_.push_back(key);
      stack_.push_back(item);
      if (count + 1 == index_threshold) {
        for (std::size_t i = base; i < stack_.size(); i += 2) index.emplace(stack_[i].text(), i);
      }
      return;
    }
    auto [it, added] = index.emplace(name, stack_.size());
    if (!added) {
      stack_[it->second + 1] = item;
      return;
    }
    stack_.push_back(key);
    stack_.push_back(item);
  }

  std::vector<Slot> stack_;
  Tree& tree_;
  std::vector<Span>* spans_;
};

// Reads and writes at once, for `reformat`: each value is written as soon as it is read, so the
// output is the only memory that grows with the document. Strings without escapes and numbers
// already in the writer's form are copied from the text. An object that repeats a key cannot be
// written that way (the key keeps its first place and takes its last value): when a key turns
// out to be repeated, what was written of the object is dropped, and the object is read again
// from its opening brace into a tree, which merges its members, and written from there (once
// the objects read again add up to more than the text, the whole text is read into a tree). The
// faults are those of `Parser`: both run the same grammar.
class Streamer : public Grammar<Streamer> {
 public:
  Streamer(std::string_view text, std::string& out, Indent indent)
      : Grammar(text), writer_(out, indent) {}

  bool run() {
    std::size_t start = writer_.mark();
    Nothing nothing;
    if (!value(nothing, 0, 0)) {
      if (!give_up_) return false;
      // Objects read again hold more bytes than the whole text: nested objects that each repeat
      // a key would be read again once per level. The whole text is read into a tree instead.
      writer_.truncate(start);
      Tree tree;
      Parser parser(text_, tree, nullptr);
      if (!parser.run()) return fail(parser.fault_offset(), parser.fault_message());
      writer_.slot(tree, tree.root, 0);
      return true;
    }
    skip_blanks();
    if (pos_ < text_.size()) return fail(pos_, "trailing characters");
    return true;
  }

 private:
  friend class Grammar<Streamer>;

  // A value leaves nothing behind: it is already written.
  struct Nothing {};

  // An object being written. The keys seen so far stand on `keys_` from `base`; past a few of
  // them they are also looked up through a hash set, so that an object of a million keys stays
  // linear.
  struct Members {
    std::size_t open;   // offset of its brace
    int level;          // its nesting level
    std::size_t mark;   // the output before its brace
    std::size_t base;
    std::unordered_set<std::string_view> index;
  };

  int value_begin(std::size_t) { return 0; }
  void value_end(int) {}

  void on_word(Nothing&, std::string_view w, Slot) { writer_.put(w); }

  bool on_string(Nothing&) {
    std::string_view bytes;
    bool plain = false;
    if (!scan_string(bytes, plain)) return false;
    if (plain) {
      write_plain(bytes);
    } else {
      writer_.string(bytes);
    }
    return true;
  }

  // Bytes of the text that need no escape, in quotes.
  void write_plain(std::string_view bytes) {
    if (text_.data() + text_.size() - bytes.data() >= 16) {
      writer_.plain_string_padded(bytes);
    } else {
      writer_.plain_string(bytes);
    }
  }

  // Bytes of the text as they stand.
  void write_as_read(std::string_view bytes) {
    if (text_.data() + text_.size() - bytes.data() >= 16) {
      writer_.put_padded(bytes);
    } else {
      writer_.put(bytes);
    }
  }

  bool on_number(Nothing&) {
    NumberText n;
    if (!number_grammar(n)) return false;
    std::string_view written = text_.substr(n.start, pos_ - n.start);
    Slot s;
    if (!n.fraction && !n.exponent) {
      // An integer that fits is written with the very digits it was read with: the grammar
      // admits no leading zero and no plus sign. "-0" and longer integers are doubles.
      bool negative = text_[n.start] == '-';
      std::size_t count = n.int_end - n.start - (negative ? 1 : 0);
      // Up to 19 digits always fit u64, up to 18 (and not "-0") i64.
      bool fits = negative ? count <= 18 && text_[n.start + 1] != '0' : count <= 19;
      if (fits || integer(s, n.start + (negative ? 1 : 0), n.int_end, negative)) {
        write_as_read(written);
        return true;
      }
    } else if (!n.exponent && shortest_as_read(n)) {
      write_as_read(written);
      return true;
    }
    if (!floating(s, n.start)) return false;
    writer_.floating(s.number());
    return true;
  }

  // Whether a number with a fraction and no exponent is already the shortest form of its double:
  // at most 15 significant digits (so no shorter decimal reads as the same double), no zero at
  // the end of the fraction, and an integer part that is not 0 or a fraction that does not begin
  // with 0 (so the exponent form, at least four bytes longer, is not shorter).
  bool shortest_as_read(const NumberText& n) const {
    std::size_t int_start = n.start + (text_[n.start] == '-' ? 1 : 0);
    std::size_t int_digits = n.int_end - int_start;
    std::size_t fraction_digits = pos_ - n.int_end - 1;
    if (text_[pos_ - 1] == '0') return false;
    if (int_digits == 1 && text_[int_start] == '0') {
      return text_[n.int_end + 1] != '0' && fraction_digits <= 15;
    }
    return int_digits + fraction_digits <= 15;
  }

  void empty_array(Nothing&) { writer_.put("[]"); }
  // The list's items are written one level deeper than its brackets.
  std::size_t array_open(int level) {
    writer_.put('[');
    return static_cast<std::size_t>(level);
  }
  void item_before(std::size_t depth) { writer_.line(depth); }
  void item_after(std::size_t, Nothing&) {}
  void item_comma(std::size_t) { writer_.put(','); }
  void array_close(std::size_t depth, Nothing&) {
    writer_.line(depth - 1);
    writer_.put(']');
  }

  void empty_object(Nothing&) { writer_.put("{}"); }
  Members object_open(std::size_t open, int level) {
    std::size_t mark = writer_.mark();
    writer_.put('{');
    return Members{open, level, mark, keys_.size(), {}};
  }

  // The key is written at once, unless it repeats one of the object: then the object is read
  // again whole.
  KeyStep member_key(Members& m) {
    std::string_view key;
    bool plain = false;
    if (!scan_string(key, plain)) return KeyStep::fault;
    if (seen(m.base, m.index, key)) {
      keys_.resize(m.base);
      return reread(m.open, m.level, m.mark) ? KeyStep::read_whole : KeyStep::fault;
    }
    keys_.push_back(plain ? key : arena_.keep(key));
    if (keys_.size() - m.base == index_threshold) {
      m.index.insert(keys_.begin() + static_cast<std::ptrdiff_t>(m.base), keys_.end());
    } else if (keys_.size() - m.base > index_threshold) {
      m.index.insert(keys_.back());
    }
    writer_.line(static_cast<std::size_t>(m.level));
    if (plain) {
      write_plain(key);
    } else {
      writer_.string(key);
    }
    return KeyStep::go_on;
  }
  void member_colon(Members&) { writer_.put(": "); }
  void member_value(Members&, Nothing&) {}
  void member_comma(Members&) { writer_.put(','); }
  void object_close(Members& m, Nothing&) {
    keys_.resize(m.base);
    writer_.line(static_cast<std::size_t>(m.level) - 1);
    writer_.put('}');
  }

  bool seen(std::size_t base, const std::unordered_set<std::string_view>& index,
            std::string_view key) const {
    if (keys_.size() - base >= index_threshold) return index.contains(key);
    for (std::size_t i = base; i < keys_.size(); ++i) {
      // Most keys of an object differ in size or first byte: no call to compare them.
      const std::string_view k = keys_[i];
      if (k.size() == key.size() && (k.empty() || k[0] == key[0]) && k == key) return true;
    }
    return false;
  }

  // The object opened at `open` (at nesting `level`) read into a tree and written from there,
  // in place of what was written of it since `mark`.
  bool reread(std::size_t open, int level, std::size_t mark) {
    writer_.truncate(mark);
    Tree tree;
    Parser parser(text_, tree, nullptr);
    std::size_t after = 0;
    if (!parser.run_at(open, level - 1, after)) {
      return fail(parser.fault_offset(), parser.fault_message());
    }
    reread_ += after - open;
    if (reread_ > text_.size()) {
      give_up_ = true;  // unwinds like a fault; run() starts over
      return false;
    }
    writer_.slot(tree, tree.root, static_cast<std::size_t>(level - 1));
    pos_ = after;
    return true;
  }

  Writer writer_;
  std::vector<std::string_view> keys_;
  Tree arena_;  // keys decoded from escapes
  std::size_t reread_ = 0;  // bytes of the objects read again so far
  bool give_up_ = false;
};

// The generic value of a slot; the depth is bounded by the reader.
Value to_value(const Tree& tree, const Slot& slot) {
  switch (slot.kind()) {
    case Kind::Null: return Value();
    case Kind::Bool: return Value(slot.payload != 0);
    case Kind::Unsigned: return Value(slot.payload);
    case Kind::Signed: return Value(std::bit_cast<std::int64_t>(slot.payload));
    case Kind::Double: return Value(slot.number());
    case Kind::String: return Value(slot.text());
    case Kind::Array: {
      Array items;
      items.reserve(slot.size());
      const Slot* child = tree.slots.data() + slot.first();
      for (std::size_t i = 0; i < slot.size(); ++i) items.push_back(to_value(tree, child[i]));
      return Value(std::move(items));
    }
    case Kind::Object: {
      std::vector<Member> members;
      members.reserve(slot.size());
      const Slot* child = tree.slots.data() + slot.first();
      for (std::size_t i = 0; i < slot.size(); ++i) {
        members.push_back(Member{std::string(child[2 * i].text()), to_value(tree, child[2 * i + 1])});
      }
      return Value(Object(std::move(members)));
    }
  }
  return Value();
}

}  // namespace

void prefer_huge_pages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t huge = 2 * 1024 * 1024;
  auto begin = reinterpret_cast<std::uintptr_t>(data);
  std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
  std::uintptr_t last = (begin + bytes) & ~(huge - 1);
  if (bytes < 4 * huge || last <= first) return;
  // The result is ignored on purpose: a refused hint leaves ordinary pages.
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

std::string_view Tree::keep(std::string_view bytes) {
  constexpr std::size_t block_size = 64 * 1024;
  if (bytes.empty()) return {};
  if (bytes.size() > block_left) {
    // A long string gets a block of its own, so that the current block keeps its room.
    if (bytes.size() > block_size / 4) {
      blocks.push_back(std::make_unique_for_overwrite<char[]>(bytes.size()));
      std::memcpy(blocks.back().get(), bytes.data(), bytes.size());
      return {blocks.back().get(), bytes.size()};
    }
    blocks.push_back(std::make_unique_for_overwrite<char[]>(block_size));
    block_next = blocks.back().get();
    block_left = block_size;
  }
  char* at = block_next;
  std::memcpy(at, bytes.data(), bytes.size());
  block_next += bytes.size();
  block_left -= bytes.size();
  return {at, bytes.size()};
}

base::Result<void, Error> parse_tree(std::string_view text, Tree& tree, std::vector<Span>* spans) {
  return Parser(text, tree, spans).run();
}

base::Result<Value, Error> parse_text(std::string_view text, std::vector<Span>* spans) {
  Tree tree;
  auto read = parse_tree(text, tree, spans);
  if (!read) return base::fail(std::move(read).error());
  return to_value(tree, tree.root);
}

}  // namespace detail

base::Result<Value, Error> parse(std::string_view text) { return detail::parse_text(text, nullptr); }

base::Result<std::string, Error> reformat(std::string_view text, Indent indent) {
  std::string out;
  // Pretty-printing a compact document about doubles it; reserving takes only address space
  // (pages are touched as they are written), and a bigger output grows the string.
  out.reserve(text.size() * 2 + 128);
  detail::prefer_huge_pages(out.data(), out.capacity());
  {
    detail::Streamer streamer(text, out, indent);
    if (!streamer.run()) return base::fail(streamer.make_error());
  }
  return out;
}

}  // namespace json
