// Regular expressions over UTF-8 text (PCRE2 underneath): compiling with Unicode classes and
// word boundaries, iterating over successive non-overlapping matches with bounded backtracking,
// and escaping literal text. One compiled Regex may be shared by any number of threads.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace regex {

// How a pattern is compiled. UTF and Unicode properties are always on.
struct Options {
  bool case_insensitive = false;
  bool multi_line = false;  // "^" and "$" at every line; the line feed is the only terminator
  // The subjects are known to be well-formed UTF-8, so matching skips the validity check;
  // otherwise ill-formed parts of a subject simply never match.
  bool valid_utf_subjects = false;
};

// One match, as byte offsets into the subject (end exclusive).
struct Match {
  std::size_t start = 0;
  std::size_t end = 0;
};

// How an iteration over the matches ended.
enum class Scan : unsigned char {
  Complete,  // every match was visited, or the visitor asked to stop
  Limited,   // the backtracking limits were hit; the matches before that were visited
};

class Matcher;

// A compiled pattern; immutable after compile, safe to use from several threads at once.
class Regex {
 public:
  // Compiles `pattern`; fails with the engine's description of the error and its offset.
  static base::Result<Regex> compile(const std::string& pattern, const Options& options = {});

  // True when the pattern matches somewhere in `subject`.
  bool is_match(std::string_view subject) const;

 private:
  friend class Matcher;
  struct Code;
  explicit Regex(std::shared_ptr<const Code> code) : code_(std::move(code)) {}
  std::shared_ptr<const Code> code_;
};

// A thread's scratch space for matching one Regex: match data, match limits and JIT stack.
// Not copyable: it owns engine buffers; create one per thread (it is cheap) and reuse it.
class Matcher {
 public:
  explicit Matcher(const Regex& regex);
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;
  Matcher(Matcher&&) noexcept;
  Matcher& operator=(Matcher&&) noexcept;
  ~Matcher();

  // Calls `visit(match)` for each successive non-overlapping leftmost-first match in
  // `subject`, empty matches included; `visit` returns false to stop early.
  template <class Visit>
  Scan for_each_match(std::string_view subject, Visit&& visit);

  // The first match at or after byte `from`; `not_empty_at_start` refuses an empty match at
  // `from` and `anchored` refuses any match that does not start at `from`. Returns 1 for a
  // match, 0 for none, -1 when the backtracking limits were hit.
  int find(std::string_view subject, std::size_t from, bool not_empty_at_start, bool anchored,
           Match& found);

 private:
  friend class Regex;
  // Which compiled form suits `subject` (both match alike; the second is faster on subjects
  // it fits), and find() with that form.
  int code_for(std::string_view subject) const;
  int find_in(int form, std::string_view subject, std::size_t from, bool not_empty_at_start, bool anchored,
              Match& found);

  struct State;
  std::unique_ptr<State> state_;
};

// `literal` with every ASCII character that is not a letter or a digit escaped, so that it
// matches itself inside a pattern.
std::string escape(std::string_view literal);

template <class Visit>
Scan Matcher::for_each_match(std::string_view subject, Visit&& visit) {
  const int form = code_for(subject);
  std::size_t from = 0;
  bool after_empty = false;
  while (from <= subject.size()) {
    Match m;
    int rc = find_in(form, subject, from, after_empty, after_empty, m);
    if (rc < 0) return Scan::Limited;
    if (rc == 0) {
      if (!after_empty) return Scan::Complete;
      // No non-empty match at the place of the empty one: step over one character.
      after_empty = false;
      if (from >= subject.size()) return Scan::Complete;
      ++from;
      while (from < subject.size() && (static_cast<unsigned char>(subject[from]) & 0xC0) == 0x80) {
        ++from;
      }
      continue;
    }
    if (!visit(m)) return Scan::Complete;
    from = m.end;
    after_empty = m.start == m.end;
  }
  return Scan::Complete;
}

}  // namespace regex
