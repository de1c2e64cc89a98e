// A sink for the tests of producers that hand their text on in pieces: it keeps every piece,
// so that a test can see both that the text came in several and what they join to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/text_sink.hpp"

namespace test_support {

struct Pieces {
  std::vector<std::string> list;

  // A sink that takes every piece into `list`; the Pieces must outlive it.
  base::TextSink sink() {
    return [this](std::string_view piece) {
      list.emplace_back(piece);
      return true;
    };
  }

  std::string joined() const {
    std::string text;
    for (const std::string& piece : list) text += piece;
    return text;
  }
};

}  // namespace test_support
