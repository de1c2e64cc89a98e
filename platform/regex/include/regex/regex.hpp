// Regular expressions over UTF-8 text: compiling with Unicode classes and word boundaries,
// iterating over successive non-overlapping leftmost-first matches, and escaping literal text.
// One compiled Regex may be shared by any number of threads.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace regex {

// How a pattern is compiled. UTF-8 and Unicode classes are always on.
struct Options {
  bool case_insensitive = false;
  bool multi_line = false;  // "^" and "$" at every line; the line feed is the only terminator
  // The subjects are known to be well-formed UTF-8, so matching skips the validity check;
  // otherwise ill-formed parts of a subject simply never match.
  bool valid_utf_subjects = false;
  // The pattern is literal text: every character matches itself (with case folding when
  // `case_insensitive` is set). Such a search skips ahead to the places that hold a chosen
  // part of the text before it checks them.
  bool literal = false;
  // Only whole words match: the pattern is "\b(?:pattern)\b", with the errors of the pattern
  // as written. Literal text is found in linear time: each occurrence counts when both its
  // ends are word boundaries, and after a refused one the search starts again one character
  // after its start, which finds exactly the matches of "\b(?:text)\b".
  bool whole_words = false;
  // Fail to compile a pattern that the linear-time engine cannot run, rather than hand it to
  // the backtracking one, so that no search with it can ever stop short.
  bool linear_only = false;
};

// One match, as byte offsets into the subject (end exclusive).
struct Match {
  std::size_t start = 0;
  std::size_t end = 0;
};

// The outcome of one search.
enum class Found : unsigned char {
  Match,
  None,
  Limited,  // the backtracking limits were hit: whether a match follows is not known
};

// How an iteration over the matches ended.
enum class Scan : unsigned char {
  Complete,  // every match was visited, or the visitor asked to stop
  Limited,   // the backtracking limits were hit; the matches before that were visited
};

class Matcher;

// A compiled pattern; immutable after compile, safe to use from several threads at once.
//
// Patterns run on a linear-time automaton, which never gives up, with "\w", "\d", "\s" and
// their negations widened to Unicode classes. The few patterns it cannot express (a word
// boundary "\b" or "\B" written in the pattern, backreferences, lookaround) run on a
// backtracking engine under step and depth limits; a search with those may end Limited.
class Regex {
 public:
  // Compiles `pattern`; fails with the engine's description of the error and its offset.
  static base::Result<Regex> compile(const std::string& pattern, const Options& options = {});

  // True when no search with this pattern can end Limited.
  bool linear() const;

  // False only when no text made of `bytes` can hold a match, for any decoding that keeps
  // ASCII bytes as they are and makes no other bytes into ASCII (UTF-8, Windows-1252, ...).
  // A quick test on raw file contents; true whenever it cannot tell.
  bool may_match(std::string_view bytes) const;

  // may_match's first test, on one piece of a file's raw contents at a time: false only when
  // the piece lacks a run of bytes that every match holds. A run that stands across the end of
  // a piece lies wholly in the next one when that one starts with the last piece_overlap()
  // bytes of the piece before; so a file none of whose pieces holds the run has no match.
  bool piece_may_hold(std::string_view piece) const;
  std::size_t piece_overlap() const;
  // True when piece_may_hold is all of may_match's test (literal text): bytes of which a
  // piece passed it need no may_match.
  bool piece_test_is_whole() const;

 private:
  friend class Matcher;
  struct Code;
  explicit Regex(std::shared_ptr<const Code> code) : code_(std::move(code)) {}
  std::shared_ptr<const Code> code_;
};

// A thread's scratch space for matching one Regex (the backtracking engine's match data and
// stack). Not copyable: it owns engine buffers; create one per thread and reuse it.
class Matcher {
 public:
  explicit Matcher(const Regex& regex);
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;
  Matcher(Matcher&&) noexcept;
  Matcher& operator=(Matcher&&) noexcept;
  ~Matcher();

  // Calls `visit(match)` for each successive non-overlapping leftmost-first match in
  // `subject`, empty matches included; after an empty match the next search starts one
  // character further on. `visit` returns false to stop early.
  template <class Visit>
  Scan for_each_match(std::string_view subject, Visit&& visit);

  // The leftmost-first match that starts at or after byte `from` (a character boundary); the
  // text before `from` is context for "^", "\b" and the like.
  Found find(std::string_view subject, std::size_t from, Match& found);

 private:
  Found find_candidate(std::string_view subject, std::size_t from, Match& found);
  Found find_engine(std::string_view subject, std::size_t from, std::size_t to, Match& found);

  struct State;
  std::unique_ptr<State> state_;
};

// `literal` with every ASCII character that is not a letter or a digit escaped, so that it
// matches itself inside a pattern.
std::string escape(std::string_view literal);

template <class Visit>
Scan Matcher::for_each_match(std::string_view subject, Visit&& visit) {
  std::size_t from = 0;
  while (from <= subject.size()) {
    Match m;
    const Found found = find(subject, from, m);
    if (found == Found::Limited) return Scan::Limited;
    if (found == Found::None) return Scan::Complete;
    if (!visit(m)) return Scan::Complete;
    if (m.end > m.start) {
      from = m.end;
      continue;
    }
    if (m.end >= subject.size()) return Scan::Complete;
    from = m.end + 1;
    while (from < subject.size() && (static_cast<unsigned char>(subject[from]) & 0xC0) == 0x80) ++from;
  }
  return Scan::Complete;
}

}  // namespace regex
