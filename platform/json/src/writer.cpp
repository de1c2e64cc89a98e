// The indented writer. One recursive pass appends to a growing buffer; strings are copied in runs
// between the bytes that need an escape, found through a table.
#include <array>
#include <charconv>
#include <cmath>

#include "json/json.hpp"

namespace json {

namespace detail {
void append_shortest(std::string& out, double d);
}

namespace {

// For each byte: 0 when it is written as it is, else the letter of its short escape, or 'u'.
constexpr std::array<char, 256> escape_table = [] {
  std::array<char, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = 'u';
  t['\b'] = 'b';
  t['\t'] = 't';
  t['\n'] = 'n';
  t['\f'] = 'f';
  t['\r'] = 'r';
  t['"'] = '"';
  t['\\'] = '\\';
  return t;
}();

class Writer {
 public:
  Writer(std::string& out, Indent indent) : out_(out), unit_(indent == Indent::Tab ? "\t" : "  ") {}

  void value(const Value& v, std::size_t depth) {
    switch (v.kind()) {
      case Kind::Null: out_ += "null"; break;
      case Kind::Bool: out_ += v.as_bool() ? "true" : "false"; break;
      case Kind::Unsigned: integer(v.as_unsigned()); break;
      case Kind::Signed: integer(v.as_signed()); break;
      case Kind::Double:
        // A double that is not finite cannot be written as JSON; the reader never makes one.
        if (std::isfinite(v.as_double())) {
          detail::append_shortest(out_, v.as_double());
        } else {
          out_ += "null";
        }
        break;
      case Kind::String: write_string(out_, v.as_string()); break;
      case Kind::Array: array(v.as_array(), depth); break;
      case Kind::Object: object(v.as_object(), depth); break;
    }
  }

 private:
  template <class T>
  void integer(T n) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, res.ptr);
  }

  void line(std::size_t depth) {
    out_ += '\n';
    for (std::size_t i = 0; i < depth; ++i) out_ += unit_;
  }

  void array(const Array& a, std::size_t depth) {
    if (a.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const Value& e : a) {
      if (!first) out_ += ',';
      first = false;
      line(depth + 1);
      value(e, depth + 1);
    }
    line(depth);
    out_ += ']';
  }

  void object(const Object& o, std::size_t depth) {
    if (o.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    bool first = true;
    for (const Member& m : o) {
      if (!first) out_ += ',';
      first = false;
      line(depth + 1);
      write_string(out_, m.key);
      out_ += ": ";
      value(m.value, depth + 1);
    }
    line(depth);
    out_ += '}';
  }

  std::string& out_;
  std::string_view unit_;
};

}  // namespace

void write_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char esc = escape_table[static_cast<unsigned char>(text[i])];
    if (esc == 0) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    out += '\\';
    if (esc == 'u') {
      auto c = static_cast<unsigned char>(text[i]);
      out += "u00";
      out += hex[c >> 4];
      out += hex[c & 0xf];
    } else {
      out += esc;
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

void write_to(std::string& out, const Value& value, Indent indent) {
  Writer(out, indent).value(value, 0);
}

std::string write(const Value& value, Indent indent) {
  std::string out;
  out.reserve(128);
  write_to(out, value, indent);
  return out;
}

}  // namespace json
