// Where a producer hands a text it makes, piece by piece in order, so that an output many times
// the size of its input need not be held whole.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"

namespace base {

// Takes the next piece; false refuses it and every later one, and the producer then stops.
using TextSink = std::function<bool(std::string_view)>;

// What `produce` hands to its sink, joined into one text, or its error.
inline Result<std::string> joined_text(const std::function<Status(const TextSink&)>& produce) {
  std::string text;
  auto made = produce([&text](std::string_view piece) {
    text += piece;
    return true;
  });
  if (!made) return fail(std::move(made).error());
  return text;
}

}  // namespace base
