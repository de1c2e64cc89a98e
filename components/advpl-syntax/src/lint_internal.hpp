// What the lint's passes share: the ordering of the report, the line count, and the block
// pairing's kinds, word lists and entry point.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "advpl-syntax/lint.hpp"
#include "advpl-syntax/statements.hpp"

namespace advpl_syntax {

// Orders both lists of `report` in place, stably: diagnostics by (line, column), fold regions
// by start line ascending and end line descending.
void order_report(LintReport& report);

// The lines of a text: its line feeds, plus one when text follows the last one; at least 1.
std::uint32_t count_lines(std::string_view src);

// The blocks that the pairing keeps open.
enum class BlockKind : std::uint8_t {
  If,
  While,
  For,
  DoCase,
  BeginSequence,
  Try,
  Class,
  Interface,
  Property,
};

// "If", "While", "For", "Do Case", "Begin Sequence", "Try", "Class", ...
std::string_view opener_name(BlockKind kind);
// "EndIf", "EndDo", "Next", "EndCase", "End Sequence", "EndTry", "EndClass", ...
std::string_view closer_name(BlockKind kind);

// One entry of the block stack.
struct OpenBlock {
  std::uint32_t line = 1;        // line of the opening statement's first token
  std::uint32_t column = 1;      // its column
  std::uint32_t end_column = 1;  // column plus the characters of that token's text
  BlockKind kind = BlockKind::If;
};

// "ENDIF", "ENDDO", "ENDCASE", "ENDCLASS", "ENDTRY", "ENDSEQUENCE", "ENDWHILE", "ENDINTERFACE",
// "ENDPROPERTY", in this order.
std::span<const std::string_view> closing_words();
// "SEQUENCE", "TRANSACTION".
std::span<const std::string_view> second_words();

// The first word of `list` that begins with `word`, when `word` has at least 4 bytes.
std::optional<std::string_view> expand_abbreviation(std::string_view word,
                                                    std::span<const std::string_view> list);

// Pairs the block words of `statements` (grouped from `src`), appending block diagnostics and
// the "block" and "function" fold regions to `report`; `line_count` is count_lines(src).
void pair_blocks(std::string_view src, const std::vector<Statement>& statements,
                 std::uint32_t line_count, LintReport& report);

}  // namespace advpl_syntax
