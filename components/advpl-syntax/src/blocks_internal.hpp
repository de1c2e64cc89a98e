// The block pairing fed one statement at a time, so that the lint can pair its statements as it
// groups them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lint_internal.hpp"
#include "statements_internal.hpp"

namespace advpl_syntax {

class BlockPairing {
 public:
  BlockPairing(std::string_view src, LintReport& report);
  BlockPairing(const BlockPairing&) = delete;  // appends to the report it was given
  BlockPairing& operator=(const BlockPairing&) = delete;

  // Handles one statement: its tokens and their first three words.
  void statement(std::span<const Token> tokens, const WordKeys& words);
  // Reports the blocks still open and the last routine's fold region.
  void finish(std::uint32_t line_count);

 private:
  void error_at(std::string message, std::uint32_t line, std::uint32_t column,
                std::uint32_t end_column);
  void report_open(const OpenBlock& block);
  void push(const OpenBlock& block);
  OpenBlock pop();
  void pop_all();
  // True when some open block has a kind of `mask` (bit k for the BlockKind of value k).
  bool any_open(unsigned mask) const;
  bool handle_closing(std::span<const Token> tokens, const WordKeys& words, std::string_view c);
  void handle_opening(std::span<const Token> tokens, const WordKeys& words);

  std::string_view src_;
  LintReport& report_;
  std::vector<OpenBlock> stack_;
  // How many blocks of each kind are on the stack, so that a closing word that matches none of
  // them, or an ELSE, is answered without walking the stack.
  std::array<std::uint32_t, 9> open_by_kind_{};
  std::optional<std::uint32_t> routine_;
  std::uint32_t last_line_ = 0;
  bool in_sql_ = false;
};

}  // namespace advpl_syntax
