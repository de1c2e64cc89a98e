// The bound on the work of one call that the formatters and the lexer promise, per byte of
// their input: what they give back (tokens, output bytes) grows at most by a fixed factor of
// the input, and their processor time at most by a fixed time per byte. A regression that makes
// either grow faster (an output held whole that should have been bounded, a pass that went
// quadratic) fails the invariant on small inputs already, long before it fills memory.
#pragma once

#include <ctime>
#include <cstddef>
#include <utility>

#include "check.hpp"

namespace fuzz_budget {

// Processor time allowed per input byte, and for any call at all. Generous: a sanitizer build
// runs a linear pass over 8 KiB in a few milliseconds.
inline constexpr double seconds_per_byte = 100e-6;
inline constexpr double seconds_floor = 0.5;

// Runs `call` and checks that it took no more processor time than `bytes` allow; gives back
// what it returned.
template <class Call>
auto timed(std::size_t bytes, Call&& call) {
  const std::clock_t start = std::clock();
  auto result = std::forward<Call>(call)();
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  FUZZ_CHECK(seconds <= seconds_floor + seconds_per_byte * static_cast<double>(bytes));
  return result;
}

}  // namespace fuzz_budget
