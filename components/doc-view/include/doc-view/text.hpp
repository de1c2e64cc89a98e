// The text conventions every document formatter follows: the line-ending style of the input
// is detected and restored, a byte-order mark at the head stays, and a non-empty result ends
// with exactly one line break.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace doc_view {

enum class LineEnding : std::uint8_t { Lf, CrLf };

// CrLf when the text's CR LF pairs are at least half (rounded down) of its line feeds.
LineEnding detect_line_ending(std::string_view text);

// Leaves one trailing LF on a non-empty text (none on an empty one), then writes every bare
// LF as CR LF when `ending` is CrLf.
std::string finish_output(std::string_view text, LineEnding ending);

// The text with every CR LF pair replaced by LF; lone CRs stay.
std::string normalize_crlf(std::string_view text);

// True when the text begins with a byte-order mark.
bool has_byte_order_mark(std::string_view text);

// The text without one leading byte-order mark (unchanged when it has none).
std::string_view strip_byte_order_mark(std::string_view text);

}  // namespace doc_view
