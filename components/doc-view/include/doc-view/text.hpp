// The line-ending style of a text: every document formatter detects it on its input and
// restores it on its result.
#pragma once

#include <cstdint>
#include <string_view>

namespace doc_view {

enum class LineEnding : std::uint8_t { Lf, CrLf };

// CrLf when the text's CR LF pairs are at least half (rounded down) of its line feeds.
LineEnding detect_line_ending(std::string_view text);

}  // namespace doc_view
