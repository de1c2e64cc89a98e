// Inputs grown for the time checks: a target that is linear in its input finishes them within
// libFuzzer's -timeout, one that is quadratic does not.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fuzz {

// True for about one input in 256, chosen by its bytes so that a finding reproduces.
inline bool grow_this_one(std::string_view input) {
  return input.size() >= 2 && static_cast<unsigned char>(input[0]) == 0 &&
         static_cast<unsigned char>(input[1]) % 2 == 0;
}

// The first half of `input` repeated, then the second half repeated, to about `size` bytes:
// a text of many openers followed by as many closers, the shape that makes nested or
// backtracking work grow faster than the text.
inline std::string grown(std::string_view input, std::size_t size) {
  std::string_view first = input.substr(0, input.size() / 2);
  std::string_view second = input.substr(input.size() / 2);
  std::string out;
  out.reserve(size + input.size());
  while (!first.empty() && out.size() < size / 2) out += first;
  while (!second.empty() && out.size() < size) out += second;
  return out;
}

}  // namespace fuzz
