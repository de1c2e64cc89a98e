// Internals shared by the reader, the writer and the typed reading: the compact tree the reader
// builds, node places and line counting.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"

namespace json::detail {

// One value of the compact tree, 16 bytes: the kind, a flag and a size in `head`, the scalar,
// the string's bytes or the index of the first child in `payload`. A container's children stand
// next to each other in `Tree::slots`; an object's are key and value slots in turn.
struct Slot {
  std::uint64_t head = 0;     // kind (bits 0-7), plain flag (bit 8), size (bits 16-63)
  std::uint64_t payload = 0;  // u64, i64 or double bits, const char*, or first child index

  static constexpr std::uint64_t plain_flag = 1u << 8;

  Kind kind() const { return static_cast<Kind>(head & 0xff); }
  // Bytes of a string, elements of an array, members of an object.
  std::size_t size() const { return static_cast<std::size_t>(head >> 16); }
  // A string that holds no byte the writer escapes.
  bool plain() const { return (head & plain_flag) != 0; }
  std::string_view text() const {
    return {reinterpret_cast<const char*>(static_cast<std::uintptr_t>(payload)), size()};
  }
  std::size_t first() const { return static_cast<std::size_t>(payload); }
  double number() const { return std::bit_cast<double>(payload); }

  static Slot make(Kind k, std::uint64_t payload, std::size_t size = 0, bool plain = false) {
    return Slot{static_cast<std::uint64_t>(k) | (plain ? plain_flag : 0) |
                    (static_cast<std::uint64_t>(size) << 16),
                payload};
  }
};
static_assert(sizeof(Slot) == 16);

// What the reader builds: the root slot, the children of every container, and the bytes of the
// strings that held escapes (the others point into the text read, which must outlive the tree).
// Movable only: slots point into the blocks.
struct Tree {
  Slot root;
  std::vector<Slot> slots;
  std::vector<std::unique_ptr<char[]>> blocks;
  std::size_t block_left = 0;
  char* block_next = nullptr;

  // A stable copy of `bytes` in the blocks.
  std::string_view keep(std::string_view bytes);
};

// Where one node of a document stood: offsets of its first and last byte, of the closing quote of
// its key (members only) and the number of the node after its subtree (nodes are numbered in
// reading order, a container before its contents).
struct Span {
  std::size_t begin = 0;
  std::size_t last = 0;
  std::size_t key_last = 0;
  std::size_t next = 0;
};

// Reads `text` into `tree`. With `spans` set, objects keep every member as written and the place
// of every node is recorded; otherwise a repeated key keeps its first place and its last value.
base::Result<void, Error> parse_tree(std::string_view text, Tree& tree, std::vector<Span>* spans);

// Reads `text` into a value, as parse_tree.
base::Result<Value, Error> parse_text(std::string_view text, std::vector<Span>* spans);

// For each byte: 0 when a string holds it as it is, else the letter of its short escape, or 'u'.
inline constexpr std::array<char, 256> escape_table = [] {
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

// The bytes of `text` written as a JSON string, quotes included.
inline std::size_t string_size(std::string_view text) {
  std::size_t n = 2;
  for (char ch : text) {
    char esc = escape_table[static_cast<unsigned char>(ch)];
    n += esc == 0 ? 1 : esc == 'u' ? 6 : 2;
  }
  return n;
}

// Appends to a string through a raw cursor: room is made once per item (a whole string, a line
// break with its indentation) instead of once per byte. The string's size runs ahead of what is
// written by at most what the next items need (bytes past the cursor are zero-filled by the
// resize, so the look-ahead stays small and in cache); the destructor trims it to what was
// written.
class Writer {
 public:
  Writer(std::string& out, Indent indent)
      : out_(out), used_(out.size()), start_(out.size()), unit_(indent == Indent::Tab ? '\t' : ' '),
        unit_width_(indent == Indent::Tab ? 1 : 2) {}
  ~Writer() { out_.resize(used_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Bytes written so far, to come back to with `truncate`.
  std::size_t mark() const { return used_; }
  void truncate(std::size_t mark) { used_ = mark; }

  void put(std::string_view text) {
    char* p = room(text.size());
    std::memcpy(p, text.data(), text.size());
    used_ += text.size();
  }

  void put(char c) {
    *room(1) = c;
    ++used_;
  }

  // A line break and the indentation of `depth` levels.
  void line(std::size_t depth) {
    std::size_t width = depth * unit_width_;
    if (width + 1 < sizeof spaces_line && out_.size() - used_ >= sizeof spaces_line) [[likely]] {
      // One copy of a fixed size, which the compiler turns into a few moves; the bytes past
      // the indentation are overwritten by what comes next.
      std::memcpy(out_.data() + used_, unit_ == ' ' ? spaces_line : tabs_line, sizeof spaces_line);
      used_ += width + 1;
      return;
    }
    char* p = room(width + 1);
    *p = '\n';
    std::memset(p + 1, unit_, width);
    used_ += width + 1;
  }

  // A string in quotes with its escapes.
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

  // The same, where at least 16 bytes can be read from `text.data()` whatever its size: short
  // texts are copied with one copy of a fixed size.
  void plain_string_padded(std::string_view text) {
    if (text.size() <= 16 && out_.size() - used_ >= 18) [[likely]] {
      char* p = out_.data() + used_;
      p[0] = '"';
      std::memcpy(p + 1, text.data(), 16);
      p[text.size() + 1] = '"';
      used_ += text.size() + 2;
      return;
    }
    plain_string(text);
  }

  // `text`, where at least 16 bytes can be read from `text.data()` whatever its size.
  void put_padded(std::string_view text) {
    if (text.size() <= 16 && out_.size() - used_ >= 16) [[likely]] {
      std::memcpy(out_.data() + used_, text.data(), 16);
      used_ += text.size();
      return;
    }
    put(text);
  }

  // A string known to hold no byte that needs an escape, in quotes.
  void plain_string(std::string_view text) {
    char* p = room(text.size() + 2);
    *p++ = '"';
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = '"';
    used_ += text.size() + 2;
  }

  // The shortest form, with ".0" when it would otherwise read back as an integer.
  void floating(double d);

  template <class T>
  void integer(T n) {
    char buf[24];
    put(std::string_view(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, n).ptr - buf)));
  }

  void value(const Value& v, std::size_t depth);
  void slot(const Tree& tree, const Slot& s, std::size_t depth);

 private:
  // A pointer to at least `n` writable bytes at the end of what is written.
  char* room(std::size_t n) {
    if (out_.size() - used_ < n) [[unlikely]] grow(n);
    return out_.data() + used_;
  }
  void grow(std::size_t n);

  template <class Child>
  void container(char open, char close, std::size_t count, std::size_t depth, Child child);

  // A line break and 32 units of indentation.
  static constexpr char spaces_line[] = "\n                                ";
  static constexpr char tabs_line[] = "\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  static_assert(sizeof spaces_line == 34 && sizeof tabs_line == 34);

  std::string& out_;
  std::size_t used_;
  std::size_t start_;  // where this writer began
  char unit_;
  std::size_t unit_width_;
};


// Asks the system to back the untouched pages of a big fresh buffer with huge pages where it can:
// a document of tens of megabytes otherwise costs one page fault per 4 KiB, which dominates the
// time on virtual machines. Only a hint; nothing changes where it is not supported.
void prefer_huge_pages(const void* data, std::size_t bytes);

// Offsets at which the lines of a text begin (the first is 0).
std::vector<std::size_t> line_starts(std::string_view text);

// An error at `offset`: the byte there is counted in the column; an offset at the end of the text
// counts the bytes of the last line.
Error error_at(const std::vector<std::size_t>& starts, std::size_t size, std::size_t offset,
               std::string message);
// The same, worked out from the text itself.
Error error_in(std::string_view text, std::size_t offset, std::string message);

}  // namespace json::detail

struct json::Document::Impl {
  Value root;
  std::vector<detail::Span> spans;
  std::vector<std::size_t> starts;
  std::size_t size = 0;
};
