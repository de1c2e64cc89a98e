// Looking for literal text by its bytes: the plan of a literal (a run of bytes that every
// match holds, and a rare pair of them to scan for) and the scans that use it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace regex {

// How a literal text is looked for. Around one chosen place of the text lies a run of
// characters that every match holds as the same single bytes: under case folding, ASCII that
// folds to nothing beyond ASCII (every ASCII character but those listed as unsafe, "k" and "s"
// by default, which also match KELVIN SIGN and LONG S); without folding, the whole text. `run`
// holds those bytes (lower-cased when folding); a match holds them from at most `before` bytes
// after its start, and no match is longer than `longest` bytes. When the run is the whole
// text, a place where the run stands is a match; otherwise an automaton decides around it.
//
// The places are found by one or two bytes of the run, `key` at `key_at` in it: a byte b of the
// subject stands for key byte k when (b | key_fold) == k, key_fold being 0x20 for a letter
// under folding, so that both cases are found at once.
struct LiteralPlan {
  unsigned char key[2] = {0, 0};
  unsigned char key_fold[2] = {0, 0};
  int key_width = 0;  // 0: the text has no run to look for
  std::size_t key_at = 0;
  std::string run;
  std::size_t before = 0;
  std::size_t longest = 0;
  bool whole = false;
  bool fold = false;
};

// The plan for `literal`; `unsafe` lists the lower-case ASCII letters that some character
// beyond ASCII folds or lowers to, which cannot be part of the run under folding.
LiteralPlan plan_literal(std::string_view literal, bool case_insensitive, std::string_view unsafe = "ks");

// The first place at or after `from` where the plan's run stands (the run's own start may lie
// before `from`), npos when none.
std::size_t find_run(std::string_view subject, std::size_t from, const LiteralPlan& plan);

}  // namespace regex
