// The lint of a source: unclosed block comments and strings, functions declared twice, blocks
// whose opening and closing words do not pair, and the fold regions of comments, blocks and
// routines. Findings are data: the lint never fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace advpl_syntax {

enum class Severity : std::uint8_t { Error, Warning, Hint };

// "erro", "aviso" or "dica".
std::string_view severity_label(Severity severity);

// One finding; every finding of the lint lies on one line.
struct Diagnostic {
  std::string message;
  std::uint32_t line = 1;        // from 1
  std::uint32_t column = 1;      // from 1, in characters
  std::uint32_t end_line = 1;    // equal to `line`
  std::uint32_t end_column = 1;  // just after the marked text, in characters
  Severity severity = Severity::Error;
};

// One foldable line range; `kind` is "comment", "block" or "function" (static text).
struct FoldRegion {
  std::string_view kind;
  std::uint32_t start_line = 1;
  std::uint32_t end_line = 1;  // inclusive
};

// The lint's result, owned by the caller.
struct LintReport {
  std::vector<Diagnostic> diagnostics;  // by line, then column
  std::vector<FoldRegion> folds;        // by start line, then widest first
};

// Lints `src` (UTF-8) with the TLPP flag; infallible.
LintReport lint(std::string_view src, bool tlpp);

}  // namespace advpl_syntax
