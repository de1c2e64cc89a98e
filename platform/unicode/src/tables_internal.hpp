// The generated Unicode tables (tables.cpp): sorted, non-overlapping ranges per property
// and the lower-case mappings sorted by code point.
#pragma once

#include <cstddef>
#include <cstdint>

#include "unicode/unicode.hpp"

namespace unicode::tables {

using Range = CodeRange;

struct LowerPair {
  char32_t from;
  char32_t to;
};

// A lower-case mapping of more than one character.
struct FullLower {
  char32_t from;
  std::uint8_t length;
  char32_t to[3];
};

extern const char ucd_version[];
extern const Range white_space[];
extern const std::size_t white_space_size;
extern const Range alphabetic[];
extern const std::size_t alphabetic_size;
extern const Range numeric[];
extern const std::size_t numeric_size;
extern const Range decimal_number[];
extern const std::size_t decimal_number_size;
extern const Range word[];
extern const std::size_t word_size;
extern const Range uppercase[];
extern const std::size_t uppercase_size;
extern const Range lowercase[];
extern const std::size_t lowercase_size;
extern const LowerPair simple_lower[];
extern const std::size_t simple_lower_size;
extern const FullLower full_lower[];
extern const std::size_t full_lower_size;

}  // namespace unicode::tables
