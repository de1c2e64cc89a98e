// The indented writer: one recursive pass that appends to a growing buffer; the bytes that need
// an escape are found through a table. It writes the generic value and the reader's compact tree
// with the same layout code; a plain string of the tree (read without escapes) is copied whole.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <charconv>
#include <cmath>

#include "json_internal.hpp"

namespace json {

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

// The exact number of bytes the writer gives for `v` at `depth` with an indent unit of `unit`
// bytes, so that the output is allocated once: growing it by doubling would copy it and touch
// twice the memory.
std::size_t string_size(std::string_view text) {
  std::size_t n = 2;
  for (char ch : text) {
    char esc = escape_table[static_cast<unsigned char>(ch)];
    n += esc == 0 ? 1 : esc == 'u' ? 6 : 2;
  }
  return n;
}

// "[" or "{", per child a line break, indentation and "," (none after the last), then the
// closing line; an object's members add ": " each. Keys and values come on top.
std::size_t container_size(std::size_t count, std::size_t depth, std::size_t unit, bool object) {
  if (count == 0) return 2;
  return 2 + count * (1 + (depth + 1) * unit + (object ? 2 : 0)) + (count - 1) + 1 + depth * unit;
}

std::size_t double_size(double d) {
  if (!std::isfinite(d)) return 4;
  char buf[40];
  char* end = std::to_chars(buf, buf + 38, d).ptr;
  bool marked = std::find_if(buf, end, [](char c) { return c == '.' || c == 'e'; }) != end;
  return static_cast<std::size_t>(end - buf) + (marked ? 0 : 2);
}

template <class T>
std::size_t integer_size(T n) {
  char buf[24];
  return static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, n).ptr - buf);
}

std::size_t measure(const Value& v, std::size_t depth, std::size_t unit) {
  switch (v.kind()) {
    case Kind::Null: return 4;
    case Kind::Bool: return v.as_bool() ? 4 : 5;
    case Kind::Unsigned: return integer_size(v.as_unsigned());
    case Kind::Signed: return integer_size(v.as_signed());
    case Kind::Double: return double_size(v.as_double());
    case Kind::String: return string_size(v.as_string());
    case Kind::Array: {
      const Array& a = v.as_array();
      std::size_t n = container_size(a.size(), depth, unit, false);
      for (const Value& e : a) n += measure(e, depth + 1, unit);
      return n;
    }
    case Kind::Object: {
      const Object& o = v.as_object();
      std::size_t n = container_size(o.size(), depth, unit, true);
      for (const Member& m : o) n += string_size(m.key) + measure(m.value, depth + 1, unit);
      return n;
    }
  }
  return 0;
}

std::size_t measure(const detail::Tree& tree, const detail::Slot& s, std::size_t depth,
                    std::size_t unit) {
  switch (s.kind()) {
    case Kind::Null: return 4;
    case Kind::Bool: return s.payload != 0 ? 4 : 5;
    case Kind::Unsigned: return integer_size(s.payload);
    case Kind::Signed: return integer_size(std::bit_cast<std::int64_t>(s.payload));
    case Kind::Double: return double_size(s.number());
    case Kind::String: return s.plain() ? s.size() + 2 : string_size(s.text());
    case Kind::Array:
    case Kind::Object: {
      bool object = s.kind() == Kind::Object;
      std::size_t n = container_size(s.size(), depth, unit, object);
      const detail::Slot* child = tree.slots.data() + s.first();
      std::size_t slots = object ? 2 * s.size() : s.size();
      // Keys are measured at the depth of their values; a key's size does not depend on it.
      for (std::size_t i = 0; i < slots; ++i) n += measure(tree, child[i], depth + 1, unit);
      return n;
    }
  }
  return 0;
}

// Appends into `out` through a raw cursor: room is made once per item (a whole string, a line
// break with its indentation) instead of once per byte.
class Writer {
 public:
  Writer(std::string& out, Indent indent)
      : out_(out), used_(out.size()), unit_(indent == Indent::Tab ? '\t' : ' '),
        unit_width_(indent == Indent::Tab ? 1 : 2) {}
  ~Writer() { out_.resize(used_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void value(const Value& v, std::size_t depth) {
    switch (v.kind()) {
      case Kind::Null: put("null"); break;
      case Kind::Bool: put(v.as_bool() ? std::string_view("true") : std::string_view("false")); break;
      case Kind::Unsigned: integer(v.as_unsigned()); break;
      case Kind::Signed: integer(v.as_signed()); break;
      case Kind::Double:
        // A double that is not finite cannot be written as JSON; the reader never makes one.
        if (std::isfinite(v.as_double())) {
          floating(v.as_double());
        } else {
          put("null");
        }
        break;
      case Kind::String: string(v.as_string()); break;
      case Kind::Array: array(v.as_array(), depth); break;
      case Kind::Object: object(v.as_object(), depth); break;
    }
  }

  // A string in quotes; each byte takes at most six.
  void string(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    // Exact room, so that the last item of a document fits the size that write() reserved.
    char* p = room(string_size(text));
    *p++ = '"';
    for (char ch : text) {
      char esc = escape_table[static_cast<unsigned char>(ch)];
      if (esc == 0) {
        *p++ = ch;
      } else if (esc == 'u') {
        auto c = static_cast<unsigned char>(ch);
        p[0] = '\\';
        p[1] = 'u';
        p[2] = '0';
        p[3] = '0';
        p[4] = hex[c >> 4];
        p[5] = hex[c & 0xf];
        p += 6;
      } else {
        p[0] = '\\';
        p[1] = esc;
        p += 2;
      }
    }
    *p++ = '"';
    used_ = static_cast<std::size_t>(p - out_.data());
  }

 private:
  // A pointer to at least `n` writable bytes at the end of what is written.
  char* room(std::size_t n) {
    if (out_.size() - used_ < n) {
      // Within the capacity first (write reserves the exact size), then by doubling.
      std::size_t want = used_ + n;
      out_.resize(want <= out_.capacity() ? out_.capacity() : std::max(out_.size() * 2, want + 128));
    }
    return out_.data() + used_;
  }

  void put(std::string_view text) {
    char* p = room(text.size());
    std::memcpy(p, text.data(), text.size());
    used_ += text.size();
  }

  void put(char c) {
    *room(1) = c;
    ++used_;
  }

  template <class T>
  void integer(T n) {
    char buf[24];
    put(std::string_view(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, n).ptr - buf)));
  }

  // The shortest form, with ".0" when it would otherwise read back as an integer.
  void floating(double d) {
    char buf[40];
    char* end = std::to_chars(buf, buf + 38, d).ptr;
    if (std::find_if(buf, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
      *end++ = '.';
      *end++ = '0';
    }
    put(std::string_view(buf, static_cast<std::size_t>(end - buf)));
  }

  void line(std::size_t depth) {
    std::size_t width = depth * unit_width_;
    char* p = room(width + 1);
    *p = '\n';
    std::memset(p + 1, unit_, width);
    used_ += width + 1;
  }

  // The layout of a container of `count` children; `child(i)` writes the i-th (and its key).
  template <class Child>
  void container(char open, char close, std::size_t count, std::size_t depth, Child child) {
    if (count == 0) {
      put(open);
      put(close);
      return;
    }
    put(open);
    for (std::size_t i = 0; i < count; ++i) {
      if (i != 0) put(',');
      line(depth + 1);
      child(i);
    }
    line(depth);
    put(close);
  }

  void array(const Array& a, std::size_t depth) {
    container('[', ']', a.size(), depth, [&](std::size_t i) { value(a[i], depth + 1); });
  }

  void object(const Object& o, std::size_t depth) {
    container('{', '}', o.size(), depth, [&](std::size_t i) {
      const Member& m = o.at(i);
      string(m.key);
      put(": ");
      value(m.value, depth + 1);
    });
  }

  void tree_string(const detail::Slot& s) {
    if (!s.plain()) {
      string(s.text());
      return;
    }
    std::string_view text = s.text();
    char* p = room(text.size() + 2);
    *p++ = '"';
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = '"';
    used_ += text.size() + 2;
  }

 public:
  void slot(const detail::Tree& tree, const detail::Slot& s, std::size_t depth) {
    switch (s.kind()) {
      case Kind::Null: put("null"); break;
      case Kind::Bool: put(s.payload != 0 ? std::string_view("true") : std::string_view("false")); break;
      case Kind::Unsigned: integer(s.payload); break;
      case Kind::Signed: integer(std::bit_cast<std::int64_t>(s.payload)); break;
      case Kind::Double: floating(s.number()); break;  // the reader gives finite doubles only
      case Kind::String: tree_string(s); break;
      case Kind::Array: {
        const detail::Slot* child = tree.slots.data() + s.first();
        container('[', ']', s.size(), depth,
                  [&](std::size_t i) { slot(tree, child[i], depth + 1); });
        break;
      }
      case Kind::Object: {
        const detail::Slot* child = tree.slots.data() + s.first();
        container('{', '}', s.size(), depth, [&](std::size_t i) {
          tree_string(child[2 * i]);
          put(": ");
          slot(tree, child[2 * i + 1], depth + 1);
        });
        break;
      }
    }
  }

 private:
  std::string& out_;
  std::size_t used_;
  char unit_;
  std::size_t unit_width_;
};

}  // namespace

namespace detail {

void write_tree(std::string& out, const Tree& tree, Indent indent) {
  std::size_t size = measure(tree, tree.root, 0, indent == Indent::Tab ? 1 : 2);
  out.reserve(out.size() + std::max<std::size_t>(128, size));
  detail::prefer_huge_pages(out.data() + out.size(), out.capacity() - out.size());
  Writer(out, indent).slot(tree, tree.root, 0);
}

}  // namespace detail

void write_string(std::string& out, std::string_view text) { Writer(out, Indent::TwoSpaces).string(text); }

void write_to(std::string& out, const Value& value, Indent indent) {
  Writer(out, indent).value(value, 0);
}

std::string write(const Value& value, Indent indent) {
  std::string out;
  std::size_t size = measure(value, 0, indent == Indent::Tab ? 1 : 2);
  out.reserve(std::max<std::size_t>(128, size));
  detail::prefer_huge_pages(out.data(), out.capacity());
  write_to(out, value, indent);
  assert(out.size() == size);
  return out;
}

}  // namespace json
