// Internals shared by the reader, the writer and the typed reading: the compact tree the reader
// builds, node places and line counting.
#pragma once

#include <bit>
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

// Writes the slot indented, as `write_to` writes a value.
void write_tree(std::string& out, const Tree& tree, Indent indent);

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

}  // namespace json::detail

struct json::Document::Impl {
  Value root;
  std::vector<detail::Span> spans;
  std::vector<std::size_t> starts;
  std::size_t size = 0;
};
