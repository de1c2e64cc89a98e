// The indented writer: one recursive pass that appends to a growing buffer; the bytes that need
// an escape are found through a table. It writes the generic value and the reader's compact tree
// with the same layout code; a plain string of the tree (read without escapes) is copied whole.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "json_internal.hpp"

namespace json {

namespace {

// The exact number of bytes the writer gives for a value at `depth` with an indent unit of
// `unit` bytes, so that the output of `write` is allocated once: growing it by doubling would
// copy it and touch twice the memory.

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
    case Kind::String: return detail::string_size(v.as_string());
    case Kind::Array: {
      const Array& a = v.as_array();
      std::size_t n = container_size(a.size(), depth, unit, false);
      for (const Value& e : a) n += measure(e, depth + 1, unit);
      return n;
    }
    case Kind::Object: {
      const Object& o = v.as_object();
      std::size_t n = container_size(o.size(), depth, unit, true);
      for (const Member& m : o) n += detail::string_size(m.key) + measure(m.value, depth + 1, unit);
      return n;
    }
  }
  return 0;
}

}  // namespace

namespace detail {

void Writer::grow(std::size_t n) {
  std::size_t want = used_ + n;
  // Look ahead by what this writer has written so far (at most 64 KiB): a writer that appends
  // one string zero-fills just that string's room, a long document resizes a few times per
  // 64 KiB, and the zero-filled bytes are overwritten while they are still in cache.
  constexpr std::size_t max_ahead = 64 * 1024;
  std::size_t ahead = std::max(n, std::min(used_ - start_, max_ahead));
  std::size_t size = used_ + ahead;
  if (want > out_.capacity()) {
    out_.reserve(std::max(want, 2 * out_.capacity()));
  }
  out_.resize(std::min(size, out_.capacity()));
}

void Writer::floating(double d) {
  char buf[40];
  char* end = std::to_chars(buf, buf + 38, d).ptr;
  if (std::find_if(buf, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
    *end++ = '.';
    *end++ = '0';
  }
  put(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

// The layout of a container of `count` children; `child(i)` writes the i-th (and its key).
template <class Child>
void Writer::container(char open, char close, std::size_t count, std::size_t depth, Child child) {
  put(open);
  if (count != 0) {
    for (std::size_t i = 0; i < count; ++i) {
      if (i != 0) put(',');
      line(depth + 1);
      child(i);
    }
    line(depth);
  }
  put(close);
}

void Writer::value(const Value& v, std::size_t depth) {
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
    case Kind::Array: {
      const Array& a = v.as_array();
      container('[', ']', a.size(), depth, [&](std::size_t i) { value(a[i], depth + 1); });
      break;
    }
    case Kind::Object: {
      const Object& o = v.as_object();
      container('{', '}', o.size(), depth, [&](std::size_t i) {
        const Member& m = o.at(i);
        string(m.key);
        put(": ");
        value(m.value, depth + 1);
      });
      break;
    }
  }
}

void Writer::slot(const Tree& tree, const Slot& s, std::size_t depth) {
  auto text_of = [this](const Slot& str) {
    if (str.plain()) {
      plain_string(str.text());
    } else {
      string(str.text());
    }
  };
  switch (s.kind()) {
    case Kind::Null: put("null"); break;
    case Kind::Bool: put(s.payload != 0 ? std::string_view("true") : std::string_view("false")); break;
    case Kind::Unsigned: integer(s.payload); break;
    case Kind::Signed: integer(std::bit_cast<std::int64_t>(s.payload)); break;
    case Kind::Double: floating(s.number()); break;  // the reader gives finite doubles only
    case Kind::String: text_of(s); break;
    case Kind::Array: {
      const Slot* child = tree.slots.data() + s.first();
      container('[', ']', s.size(), depth, [&](std::size_t i) { slot(tree, child[i], depth + 1); });
      break;
    }
    case Kind::Object: {
      const Slot* child = tree.slots.data() + s.first();
      container('{', '}', s.size(), depth, [&](std::size_t i) {
        text_of(child[2 * i]);
        put(": ");
        slot(tree, child[2 * i + 1], depth + 1);
      });
      break;
    }
  }
}

}  // namespace detail

void write_string(std::string& out, std::string_view text) {
  detail::Writer(out, Indent::TwoSpaces).string(text);
}

void write_to(std::string& out, const Value& value, Indent indent) {
  detail::Writer(out, indent).value(value, 0);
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
