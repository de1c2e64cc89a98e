// The formatter's line rules: the kinds of its block stack, the continuation test, the block
// openers and the words of a line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "advpl-format/format.hpp"

namespace advpl_format {

// The kind of an entry on the formatter's block stack.
enum class IndentKind : std::uint8_t { PlainBlock, DoCaseBlock, CaseArm, RoutineBody, ClassBody };

// True when the line continues on the next one: it ends with "," or ";" or with one of the
// words AND, and, OR, or, &&, ||, +, -, *, /.
bool is_continued(std::string_view line);

// True when a line whose first normalized words are w0 and w1 opens a block.
bool opens_block(std::optional<std::string_view> w0, std::optional<std::string_view> w1);

// The words of a text split at white space, stripped at both ends of everything but letters,
// digits and "_", upper-cased in ASCII; empty parts dropped.
std::vector<std::string> normalized_words(std::string_view text);

}  // namespace advpl_format
