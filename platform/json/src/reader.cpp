// The reader: a recursive descent over the bytes, bounded at 128 levels of nesting, that builds
// the value in place. Every fault is reported at one byte offset, by these rules:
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
#include <charconv>
#include <limits>
#include <system_error>
#include <unordered_map>

#include "json_internal.hpp"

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

namespace {

constexpr int max_depth = 128;  // the outermost container is level 1; level 128 is refused
constexpr std::size_t index_threshold = 16;  // members from which repeated keys are found by hash

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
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

class Parser {
 public:
  Parser(std::string_view text, std::vector<Span>* spans) : text_(text), spans_(spans) {}

  base::Result<Value, Error> run() {
    Value root;
    if (!value(root, 0, 0)) return base::fail(make_error());
    skip_blanks();
    if (pos_ < text_.size()) {
      fail(pos_, "trailing characters");
      return base::fail(make_error());
    }
    return root;
  }

 private:
  // Records the first fault; returns false so that callers can `return fail(...)`.
  bool fail(std::size_t offset, const char* message) {
    fault_offset_ = offset;
    fault_message_ = message;
    return false;
  }

  Error make_error() const {
    return error_at(line_starts(text_), text_.size(), fault_offset_, fault_message_);
  }

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  void skip_blanks() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  }

  // Reads one value at `pos_` (blanks before it allowed) into `out`; `depth` is the number of
  // containers open around it. `key_last` is the offset of the closing quote of its key.
  bool value(Value& out, int depth, std::size_t key_last) {
    skip_blanks();
    if (at_end()) return fail(pos_, "EOF while parsing a value");
    std::size_t node = 0;
    if (spans_) {
      node = spans_->size();
      spans_->push_back(Span{pos_, pos_, key_last, 0});
    }
    bool ok = false;
    switch (peek()) {
      case '[': ok = array(out, depth + 1); break;
      case '{': ok = object(out, depth + 1); break;
      case '"': {
        std::string s;
        ok = string(s);
        out = Value(std::move(s));
        break;
      }
      case 't': ok = literal("true"); out = Value(true); break;
      case 'f': ok = literal("false"); out = Value(false); break;
      case 'n': ok = literal("null"); out = Value(); break;
      default:
        if (peek() == '-' || is_digit(peek())) {
          ok = number(out);
        } else {
          return fail(pos_, "expected value");
        }
    }
    if (!ok) return false;
    if (spans_) {
      (*spans_)[node].last = pos_ - 1;
      (*spans_)[node].next = spans_->size();
    }
    return true;
  }

  bool literal(std::string_view word) {
    for (std::size_t i = 1; i < word.size(); ++i) {
      if (pos_ + i >= text_.size()) return fail(text_.size(), "EOF while parsing a value");
      if (text_[pos_ + i] != word[i]) return fail(pos_ + i, "expected ident");
    }
    pos_ += word.size();
    return true;
  }

  bool array(Value& out, int depth) {
    if (depth >= max_depth) return fail(pos_, "recursion limit exceeded");
    ++pos_;  // '['
    skip_blanks();
    if (at_end()) return fail(pos_, "EOF while parsing a list");
    if (peek() == ']') {
      ++pos_;
      out = Value(Array());
      return true;
    }
    // Elements gather on a stack shared by all levels, so that each array is allocated once at
    // its final size.
    std::size_t base = elements_.size();
    for (;;) {
      Value item;
      if (!value(item, depth, 0)) return false;
      elements_.push_back(std::move(item));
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
    }
    auto first = elements_.begin() + static_cast<std::ptrdiff_t>(base);
    out = Value(Array(std::make_move_iterator(first), std::make_move_iterator(elements_.end())));
    elements_.erase(first, elements_.end());
    return true;
  }

  bool object(Value& out, int depth) {
    if (depth >= max_depth) return fail(pos_, "recursion limit exceeded");
    ++pos_;  // '{'
    skip_blanks();
    if (at_end()) return fail(pos_, "EOF while parsing an object");
    if (peek() == '}') {
      ++pos_;
      out = Value(Object());
      return true;
    }
    if (peek() != '"') return fail(pos_, "key must be a string");
    // Members gather on a shared stack like array elements. Once an object grows past a few
    // members its repeated keys are found through a hash index, so that an object of a million
    // keys is still read in linear time.
    std::size_t base = members_.size();
    std::unordered_map<std::string, std::size_t> index;
    for (;;) {
      std::string key;
      if (!string(key)) return false;
      std::size_t key_last = pos_ - 1;
      skip_blanks();
      if (at_end()) return fail(pos_, "EOF while parsing an object");
      if (peek() != ':') return fail(pos_, "expected `:`");
      ++pos_;
      Value item;
      if (!value(item, depth, key_last)) return false;
      if (spans_) {
        members_.push_back(Member{std::move(key), std::move(item)});
      } else {
        store(base, index, std::move(key), std::move(item));
      }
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
    }
    auto first = members_.begin() + static_cast<std::ptrdiff_t>(base);
    out = Value(Object(std::vector<Member>(std::make_move_iterator(first),
                                           std::make_move_iterator(members_.end()))));
    members_.erase(first, members_.end());
    return true;
  }

  // A repeated key keeps its first place and takes the last value.
  void store(std::size_t base, std::unordered_map<std::string, std::size_t>& index,
             std::string key, Value item) {
    std::size_t count = members_.size() - base;
    if (count < index_threshold) {
      for (std::size_t i = base; i < members_.size(); ++i) {
        if (members_[i].key == key) {
          members_[i].value = std::move(item);
          return;
        }
      }
      members_.push_back(Member{std::move(key), std::move(item)});
      if (count + 1 == index_threshold) {
        for (std::size_t i = base; i < members_.size(); ++i) index.emplace(members_[i].key, i);
      }
      return;
    }
    auto [it, added] = index.emplace(key, members_.size());
    if (!added) {
      members_[it->second].value = std::move(item);
      return;
    }
    members_.push_back(Member{std::move(key), std::move(item)});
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

  // One UTF-8 sequence whose first byte `lead` (>= 0x80) is at `pos_`; copied whole.
  bool utf8_sequence(std::string& out, unsigned char lead) {
    std::size_t count = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      count = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      count = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      count = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return fail(pos_, "invalid unicode code point");
    }
    for (std::size_t i = 1; i <= count; ++i) {
      if (pos_ + i >= text_.size()) return fail(text_.size(), "EOF while parsing a string");
      auto c = static_cast<unsigned char>(text_[pos_ + i]);
      bool fits = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
      if (!fits) return fail(pos_ + i, "invalid unicode code point");
    }
    out.append(text_.data() + pos_, count + 1);
    pos_ += count + 1;
    return true;
  }

  // A string at `pos_` (on its opening quote); `pos_` is left after the closing quote.
  bool string(std::string& out) {
    ++pos_;
    for (;;) {
      // Copy the run of plain ASCII bytes in one go.
      std::size_t run = pos_;
      while (pos_ < text_.size()) {
        auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++pos_;
      }
      out.append(text_.data() + run, pos_ - run);
      if (at_end()) return fail(pos_, "EOF while parsing a string");
      auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) {
        return fail(pos_, "control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (c >= 0x80) {
        if (!utf8_sequence(out, c)) return false;
        continue;
      }
      ++pos_;  // the backslash
      if (at_end()) return fail(pos_, "EOF while parsing a string");
      char e = peek();
      ++pos_;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
          if (!unicode_escape(out)) return false;
          break;
        default: return fail(pos_ - 1, "invalid escape");
      }
    }
  }

  std::size_t digits() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    return pos_ - start;
  }

  bool number(Value& out) {
    std::size_t start = pos_;
    bool negative = peek() == '-';
    if (negative) ++pos_;
    if (at_end()) return fail(pos_, "invalid number");
    if (peek() == '0') {
      ++pos_;
      if (!at_end() && is_digit(peek())) return fail(pos_, "invalid number");
    } else if (is_digit(peek())) {
      digits();
    } else {
      return fail(pos_, "invalid number");
    }
    std::size_t int_end = pos_;
    bool integral = true;
    if (!at_end() && peek() == '.') {
      ++pos_;
      if (at_end() || !is_digit(peek())) return fail(pos_, "invalid number");
      digits();
      integral = false;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (at_end() || !is_digit(peek())) return fail(pos_, "invalid number");
      digits();
      integral = false;
    }
    if (integral && integer(out, start + (negative ? 1 : 0), int_end, negative)) return true;
    return floating(out, start);
  }

  // The integer digits [from, to) as u64 (or i64 when negative); false when they do not fit.
  bool integer(Value& out, std::size_t from, std::size_t to, bool negative) {
    std::uint64_t n = 0;
    for (std::size_t i = from; i < to; ++i) {
      auto d = static_cast<std::uint64_t>(text_[i] - '0');
      if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return false;
      n = n * 10 + d;
    }
    if (!negative) {
      out = Value(n);
      return true;
    }
    constexpr std::uint64_t min_magnitude = std::uint64_t{1} << 63;
    // "-0" is the double -0.0: no integer keeps its sign.
    if (n == 0 || n > min_magnitude) return false;
    out = Value(n == min_magnitude ? std::numeric_limits<std::int64_t>::min()
                                   : -static_cast<std::int64_t>(n));
    return true;
  }

  bool floating(Value& out, std::size_t start) {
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
    out = Value(d);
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
  std::vector<Span>* spans_;
  std::vector<Value> elements_;
  std::vector<Member> members_;
  std::size_t pos_ = 0;
  std::size_t fault_offset_ = 0;
  const char* fault_message_ = "";
};

}  // namespace

base::Result<Value, Error> parse_text(std::string_view text, std::vector<Span>* spans) {
  return Parser(text, spans).run();
}

}  // namespace detail

base::Result<Value, Error> parse(std::string_view text) { return detail::parse_text(text, nullptr); }

}  // namespace json
