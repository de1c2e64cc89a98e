// Internals shared by the reader and the typed reading: node places and line counting.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"

namespace json::detail {

// Where one node of a document stood: offsets of its first and last byte, of the closing quote of
// its key (members only) and the number of the node after its subtree (nodes are numbered in
// reading order, a container before its contents).
struct Span {
  std::size_t begin = 0;
  std::size_t last = 0;
  std::size_t key_last = 0;
  std::size_t next = 0;
};

// Reads `text`. With `spans` set, objects keep every member as written and the place of every
// node is recorded; otherwise repeated keys are merged.
base::Result<Value, Error> parse_text(std::string_view text, std::vector<Span>* spans);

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
