// What the formatters of this component share: the finishing of a result (line ends, the
// byte-order mark) and character helpers. The helpers walk UTF-8 text but never trust it: a
// byte that does not start a well-formed sequence counts as one character that is neither
// white space nor alphanumeric.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/text_sink.hpp"
#include "doc-view/text.hpp"
#include "unicode/unicode.hpp"

namespace doc_view {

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

namespace doc_view::detail {

// Length of the character at `pos` (1 for ASCII and for malformed bytes) and whether it is
// White_Space.
struct CharInfo {
  std::size_t length;
  bool white_space;
};
CharInfo char_at(std::string_view text, std::size_t pos);

// True when the text holds a character that is not White_Space.
inline bool has_non_space(std::string_view text) { return !unicode::trim_start(text).empty(); }

// Every CR LF and every remaining lone CR turned into LF.
std::string to_lf(std::string_view text);

// Finishes a formatter's result the common way: finish_output with `ending`, then the mark in
// front when `had_mark`.
std::string finish_with_mark(std::string_view text, LineEnding ending, bool had_mark);

// finish_with_mark over a result made in pieces: each piece goes on to the sink finished as
// far as it can be (the mark in front of the first, bare LFs as CR LF with CrLf), holding back
// only a final LF, which end() settles as finish_output does.
class FinishingSink {
 public:
  FinishingSink(const base::TextSink& sink, LineEnding ending, bool had_mark)
      : sink_(sink), ending_(ending), mark_(had_mark) {}
  FinishingSink(const FinishingSink&) = delete;  // holds the state of one output
  FinishingSink& operator=(const FinishingSink&) = delete;

  // False once the sink has refused a piece.
  bool put(std::string_view piece);
  bool end();

 private:
  bool send(std::string_view bytes);

  const base::TextSink& sink_;
  LineEnding ending_;
  bool mark_;               // the mark is still to be written
  bool held_lf_ = false;    // the last piece ended with an LF not yet written
  bool wrote_text_ = false;
  char last_ = 0;           // the last byte written
  bool refused_ = false;
  std::string converted_;
};

}  // namespace doc_view::detail
