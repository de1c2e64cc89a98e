// The regular-expression layer: RE2 for every pattern it can express, PCRE2 (8-bit code
// units, UTF mode) for the rest.
//
// RE2 runs an automaton whose time grows linearly with the subject and which never gives up,
// and one compiled RE2 is safe to share between threads. Its "\w", "\d" and "\s" are ASCII
// only, so before compiling, the pattern is walked once and each of those escapes (and their
// negations, inside and outside bracketed classes) is written out as the Unicode class it
// stands for: word characters are Alphabetic, marks, decimal numbers, connector punctuation
// and the join controls; digits are the decimal numbers; spaces are White_Space.
//
// RE2's "\b" and "\B" are ASCII only as well, and it has no backreferences or lookaround.
// A pattern that writes a word boundary, or that RE2 refuses, goes to PCRE2, with the same
// class widening and each boundary written as lookaround over the widened word class. PCRE2
// backtracks, so a pathological pattern such as "(a+)+$" could run for hours on a long line;
// its match and depth limits turn that into a Limited result, which callers must report.
//
// Whole-word matching of literal text needs no boundary in the pattern: the matcher checks
// both ends of each candidate itself and, when one is refused, searches again one character
// after the candidate's start.
//
// Literal text is looked for by its bytes first (literal.cpp), and raw file contents can be
// ruled out before they are decoded: by the literal's bytes, or by the strings that RE2's
// prefilter finds in every match of a pattern. Each matcher borrows an RE2 object of its own
// from a pool, so that threads never share the lock RE2 takes around each search.
#include "regex/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "literal_internal.hpp"
#include "unicode/unicode.hpp"

namespace regex {
namespace {

// Budget of one pcre2_match call: enough for any sane pattern on a 4 MiB file, small enough
// that a catastrophic one gives up within a fraction of a second.
constexpr std::uint32_t match_limit = 5'000'000;
constexpr std::uint32_t depth_limit = 10'000;
constexpr std::size_t jit_stack_start = 32 * 1024;
constexpr std::size_t jit_stack_max = 1024 * 1024;
// RE2's memory budget for one copy of a pattern, program and automaton cache together; each
// thread searches with a copy of its own, so sixteen threads hold at most 512 MiB. The cache
// is filled only as the subjects need it, and when it runs out RE2 falls back to a slower
// linear search.
constexpr std::int64_t linear_max_mem = 32LL << 20;
// A program of more instructions than this (counted repeats of the widened classes, such as
// "[\w\s]{500}") would leave the automaton's cache too little room to run in, and the
// slower fallback would take minutes on a workspace: such a pattern runs on PCRE2, whose code
// for a counted repeat does not grow with the count.
constexpr int linear_max_program = 50'000;
// PCRE2's memory for the backtracking of one match, in KiB, where its JIT cannot run.
constexpr std::uint32_t heap_limit = 64 * 1024;

constexpr char32_t last_code_point = 0x10FFFF;
constexpr char32_t surrogates_first = 0xD800;
constexpr char32_t surrogates_last = 0xDFFF;

void append_code_point(std::string& out, char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
  out += buffer;
}

// The ranges as the inside of a bracketed class ("\x{30}-\x{39}\x{5F}...").
std::string class_body(std::span<const unicode::CodeRange> ranges) {
  std::string out;
  for (auto [first, last] : ranges) {
    append_code_point(out, first);
    if (last != first) {
      out += '-';
      append_code_point(out, last);
    }
  }
  return out;
}

// The scalar values outside the ranges (surrogates are never characters).
std::vector<unicode::CodeRange> complement(std::span<const unicode::CodeRange> ranges) {
  std::vector<unicode::CodeRange> out;
  char32_t next = 0;
  auto add = [&](char32_t first, char32_t last) {
    if (first > last) return;
    if (first <= surrogates_last && last >= surrogates_first) {
      if (first < surrogates_first) out.push_back({first, surrogates_first - 1});
      if (last > surrogates_last) out.push_back({surrogates_last + 1, last});
      return;
    }
    out.push_back({first, last});
  };
  for (auto [first, last] : ranges) {
    if (first > next) add(next, first - 1);
    next = last + 1;
  }
  if (next <= last_code_point) add(next, last_code_point);
  return out;
}

// The class escapes, in the order of ClassBodies' members: "\w", "\W", "\d", "\D", "\s", "\S".
constexpr std::size_t class_kinds = 6;

// The class bodies of "\w", "\d", "\s" and of their negations, built once.
struct ClassBodies {
  std::array<std::string, class_kinds> body;
  ClassBodies()
      : body{class_body(unicode::word_ranges()), class_body(complement(unicode::word_ranges())),
             class_body(unicode::decimal_number_ranges()), class_body(complement(unicode::decimal_number_ranges())),
             class_body(unicode::white_space_ranges()), class_body(complement(unicode::white_space_ranges()))} {}
};

const ClassBodies& class_bodies() {
  static const ClassBodies bodies;  // immutable once built; the build is thread-safe
  return bodies;
}

// The kind of a class escape letter ("w" 0, "W" 1, "d" 2, ...), or class_kinds for another.
std::size_t class_kind(char letter) {
  const std::size_t negated = letter >= 'A' && letter <= 'Z' ? 1 : 0;
  switch (letter | 0x20) {
    case 'w': return 0 + negated;
    case 'd': return 2 + negated;
    case 's': return 4 + negated;
    default: return class_kinds;
  }
}

// The group that the backtracking form calls for each class outside brackets.
constexpr std::array<std::string_view, class_kinds> class_groups = {
    "zentrio_word", "zentrio_nonword", "zentrio_digit", "zentrio_nondigit", "zentrio_space", "zentrio_nonspace"};

// Where the parts of a translated pattern came from, so that an offset the engine reports in
// the translation can be shown in the pattern as written.
class OffsetMap {
 public:
  // The translation from `translated` on came from the pattern from `original` on; byte for
  // byte when `verbatim`, otherwise all of it from the one construct at `original`.
  void add(std::size_t translated, std::size_t original, bool verbatim) {
    parts_.push_back({translated, original, verbatim});
  }

  std::size_t original(std::size_t translated, std::size_t pattern_size) const {
    const Part* at = nullptr;
    for (const Part& part : parts_) {
      if (part.translated > translated) break;
      at = &part;
    }
    if (at == nullptr) return 0;
    const std::size_t offset = at->verbatim ? at->original + (translated - at->translated) : at->original;
    return std::min(offset, pattern_size);
  }

 private:
  struct Part {
    std::size_t translated, original;
    bool verbatim;
  };
  std::vector<Part> parts_;
};

struct Translation {
  std::string linear;        // for RE2
  std::string backtracking;  // for PCRE2
  OffsetMap backtracking_offsets;
  bool word_boundary = false;  // the pattern writes "\b" or "\B" outside a class
};

// Widens the class escapes of `pattern` and, for the backtracking form, writes its word
// boundaries as lookaround over the word class. Everything else is copied as it is, so that
// the engines' own syntax and errors stay in force.
//
// RE2 takes each class written out where it stands. PCRE2 would take the word class, some
// seven hundred ranges, four times per boundary, which soon passes the size its compiled
// patterns may have; so outside brackets each class is a call of a group defined once, at the
// end of the pattern, where the group's number comes after every group of the pattern and
// leaves their numbers (and so the pattern's backreferences) as they were. Inside brackets a
// class still stands written out, once per use.
Translation translate(std::string_view pattern) {
  Translation t;
  std::array<bool, class_kinds> called{};
  std::size_t from = 0;  // where the pattern's text not yet copied starts
  auto copy_to = [&](std::size_t to) {
    if (to <= from) return;
    t.backtracking_offsets.add(t.backtracking.size(), from, true);
    t.linear += pattern.substr(from, to - from);
    t.backtracking += pattern.substr(from, to - from);
    from = to;
  };
  // Puts `linear` and `backtracking` where the pattern's construct from `at` to `to` stood.
  auto replace = [&](std::size_t at, std::size_t to, std::string_view linear, std::string_view backtracking) {
    copy_to(at);
    t.backtracking_offsets.add(t.backtracking.size(), at, false);
    t.linear += linear;
    t.backtracking += backtracking;
    from = to;
  };
  const ClassBodies& bodies = class_bodies();
  const std::size_t n = pattern.size();
  bool in_class = false;
  std::size_t i = 0;
  while (i < n) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < n) {
      const char e = pattern[i + 1];
      if (e == 'Q') {  // literal text up to "\E"
        std::size_t close = pattern.find("\\E", i + 2);
        i = close == std::string_view::npos ? n : close + 2;
        continue;
      }
      if (const std::size_t kind = class_kind(e); kind < class_kinds) {
        if (in_class) {
          replace(i, i + 2, bodies.body[kind], bodies.body[kind]);
        } else {
          // Outside a class a negation is the negated class of the positive set.
          const std::string linear = (kind % 2 == 1 ? "[^" : "[") + bodies.body[kind - kind % 2] + "]";
          replace(i, i + 2, linear, "(?&" + std::string(class_groups[kind]) + ")");
          called[kind] = true;
        }
        i += 2;
        continue;
      }
      if (!in_class && (e == 'b' || e == 'B')) {
        t.word_boundary = true;
        called[0] = true;
        const std::string w = "(?&" + std::string(class_groups[0]) + ")";
        replace(i, i + 2, pattern.substr(i, 2),
                e == 'b' ? "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))"
                         : "(?:(?<=" + w + ")(?=" + w + ")|(?<!" + w + ")(?!" + w + "))");
        i += 2;
        continue;
      }
      // "\c" takes the character after it as its argument, whatever it is.
      i += e == 'c' && i + 2 < n ? 3 : 2;
      continue;
    }
    if (in_class) {
      if (c == '[' && i + 1 < n && pattern[i + 1] == ':') {  // a POSIX class such as [:alpha:]
        std::size_t close = pattern.find(":]", i + 2);
        if (close != std::string_view::npos) {
          i = close + 2;
          continue;
        }
      }
      if (c == ']') in_class = false;
      ++i;
      continue;
    }
    ++i;
    if (c == '[') {
      in_class = true;
      if (i < n && pattern[i] == '^') ++i;
      if (i < n && pattern[i] == ']') ++i;  // a leading "]" is literal
    }
  }
  copy_to(n);
  if (std::find(called.begin(), called.end(), true) == called.end()) return t;
  // The definitions follow whatever the pattern ends in: "\E" closes a quotation left open
  // (and is nothing elsewhere); "(?#" then a line feed then "(?#)" is a comment in every mode,
  // and also ends a "#" comment of extended mode that runs to the end of the pattern.
  t.backtracking_offsets.add(t.backtracking.size(), n, false);
  t.backtracking += "\\E(?#\n(?#)(?(DEFINE)";
  for (std::size_t kind = 0; kind < class_kinds; ++kind) {
    if (!called[kind]) continue;
    const std::string_view body = bodies.body[kind - kind % 2];
    t.backtracking += "(?<" + std::string(class_groups[kind]) + ">[" + (kind % 2 == 1 ? "^" : "");
    t.backtracking += body;
    t.backtracking += "])";
  }
  t.backtracking += ")";
  return t;
}

// PCRE2's message for a failed compile, with the place it names (an offset in the pattern as
// written), or "out of memory" when there is no place.
std::string pcre2_error_text(int code, PCRE2_SIZE offset) {
  if (offset == PCRE2_UNSET) return "out of memory";
  PCRE2_UCHAR buffer[256];
  int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  std::string text = n > 0 ? std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n))
                           : std::string("unknown error");
  return text + " at offset " + std::to_string(offset);
}

std::uint32_t pcre2_flags(const Options& options) {
  std::uint32_t flags = PCRE2_UTF | PCRE2_UCP;
  if (options.case_insensitive) flags |= PCRE2_CASELESS;
  if (options.multi_line) flags |= PCRE2_MULTILINE;
  if (!options.valid_utf_subjects) flags |= PCRE2_MATCH_INVALID_UTF;
  return flags;
}

// What PCRE2 said of a pattern it refused: its error code and the offset it names (unset when
// it ran out of memory).
struct Pcre2Refusal {
  int code = 0;
  PCRE2_SIZE offset = PCRE2_UNSET;
};

// Compiles with PCRE2 (and its JIT when `jit`); nothing, and `refusal` set, when it fails.
pcre2_code* compile_pcre2(const std::string& pattern, const Options& options, bool jit, Pcre2Refusal& refusal) {
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  if (context == nullptr) return nullptr;
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  pcre2_set_bsr(context, PCRE2_BSR_UNICODE);
  pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                       pcre2_flags(options), &refusal.code, &refusal.offset, context);
  pcre2_compile_context_free(context);
  if (compiled != nullptr && jit) pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
  return compiled;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Whether the characters on the two sides of byte `at` differ in being word characters (the
// text's ends count as non-word characters).
bool at_word_boundary(std::string_view text, std::size_t at) {
  bool before = false;
  if (at > 0) {
    std::size_t start = at - 1;
    while (start > 0 && at - start < 4 && is_continuation(text[start])) --start;
    before = unicode::is_word(unicode::decode_utf8(text, start).value);
  }
  const bool after = at < text.size() && unicode::is_word(unicode::decode_utf8(text, at).value);
  return before != after;
}

// False when no match of `pattern` (RE2 syntax, "." not matching the line feed) can hold a
// line feed, as far as a look at its text can tell; true whenever it cannot be sure: a line
// feed or another control character written in it, a negated class, a POSIX class, the "s"
// flag, and every escape but the word and digit classes, boundaries and anchors, tabs outside
// ranges, and escaped punctuation.
bool may_match_line_feed(std::string_view pattern) {
  bool in_class = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const auto c = static_cast<unsigned char>(pattern[i]);
    if (c < 0x20 && c != '\t') return true;
    if (c == '\t' && in_class) return true;
    if (c == '\\') {
      if (i + 1 >= pattern.size()) return true;
      const char e = pattern[++i];
      const bool punctuation = static_cast<unsigned char>(e) < 0x80 && std::ispunct(static_cast<unsigned char>(e));
      if (punctuation) continue;
      if (e == 't' && !in_class) continue;
      if (std::string_view("wdbBAz").find(e) != std::string_view::npos) continue;
      if (e == 'Q') {
        const std::size_t close = pattern.find("\\E", i + 1);
        const std::string_view quoted = pattern.substr(i + 1, close == std::string_view::npos ? close : close - i - 1);
        for (char q : quoted) {
          if (static_cast<unsigned char>(q) < 0x20) return true;
        }
        if (close == std::string_view::npos) return false;
        i = close + 1;
        continue;
      }
      return true;
    }
    if (in_class) {
      if (c == ']') in_class = false;
      if (c == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':') return true;
      continue;
    }
    if (c == '[') {
      if (i + 1 < pattern.size() && pattern[i + 1] == '^') return true;
      in_class = true;
      if (i + 1 < pattern.size() && pattern[i + 1] == ']') ++i;  // a leading "]" is literal
      continue;
    }
    if (c == '(' && i + 1 < pattern.size() && pattern[i + 1] == '?') {
      // Flags such as "(?i)" or "(?i-m:": an "s" makes "." match the line feed.
      for (std::size_t j = i + 2; j < pattern.size() && pattern[j] != ')' && pattern[j] != ':'; ++j) {
        if (pattern[j] == 's') return true;
      }
    }
  }
  return false;
}

}  // namespace

struct Regex::Code {
  // Set when RE2 runs the pattern. One RE2 object may serve several threads, but each search
  // takes a lock of its own, and on many short searches from many threads that lock's cache
  // line goes back and forth between the cores; so each matcher borrows an RE2 object of its
  // own from a pool, compiled from the same text when the pool is empty.
  std::string linear_text;
  re2::RE2::Options linear_options;
  bool linear = false;
  mutable std::mutex pool_mutex;
  mutable std::vector<std::unique_ptr<re2::RE2>> pool;

  pcre2_code* backtracking = nullptr;  // set otherwise
  std::uint32_t match_options = 0;
  bool whole_words = false;
  LiteralPlan literal;  // for literal text on RE2
  // For other patterns on RE2: RE2's own prefilter, the strings it asks for and, for each,
  // the run of it that raw bytes must hold (lower-cased text holds the string itself).
  std::unique_ptr<re2::FilteredRE2> prefilter;
  std::vector<LiteralPlan> prefilter_runs;
  std::vector<bool> prefilter_needed;  // the strings without which no text passes
  // When no match can hold a line feed, every match lies on a line that holds the needed
  // strings: only those lines are searched, found by the needed string with the longest run.
  bool line_local = false;
  std::size_t line_key = 0;
  // The run of bytes that every match holds in raw contents, looked for piece by piece: the
  // literal's own, or the longest of those the prefilter cannot do without.
  std::optional<LiteralPlan> sieve;
  std::size_t sieve_at = SIZE_MAX;  // its place among the prefilter's runs, when it is one of them

  Code() = default;
  Code(const Code&) = delete;  // owns the compiled code
  Code& operator=(const Code&) = delete;
  ~Code() { pcre2_code_free(backtracking); }

  std::unique_ptr<re2::RE2> borrow() const {
    {
      std::lock_guard<std::mutex> lock(pool_mutex);
      if (!pool.empty()) {
        auto re = std::move(pool.back());
        pool.pop_back();
        return re;
      }
    }
    return std::make_unique<re2::RE2>(linear_text, linear_options);
  }

  void give_back(std::unique_ptr<re2::RE2> re) const {
    std::lock_guard<std::mutex> lock(pool_mutex);
    pool.push_back(std::move(re));
  }

  // RE2's prefilter for the pattern: a tree of ANDs and ORs over strings that the lower-cased
  // text of any match holds. Under the lower-casing RE2 uses, only "i" and "k" come from
  // characters beyond ASCII (U+0130, KELVIN SIGN), and "s" also matches LONG S, so the runs of
  // a string without those letters and beyond ASCII stand, in either case, in the raw bytes.
  void build_prefilter() {
    auto filter = std::make_unique<re2::FilteredRE2>(3);
    int id = 0;
    if (filter->Add(linear_text, linear_options, &id) != re2::RE2::NoError) return;
    std::vector<std::string> strings;
    filter->Compile(&strings);
    if (strings.empty()) return;  // nothing to look for: every text passes
    for (const auto& text : strings) prefilter_runs.push_back(plan_literal(text, true, "iks"));
    // A string is needed when the tree refuses a text that holds all the others; those are
    // looked for first, and one that is missing settles the question.
    for (std::size_t i = 0; i < strings.size(); ++i) {
      std::vector<int> others, potential;
      for (std::size_t j = 0; j < strings.size(); ++j) {
        if (j != i) others.push_back(static_cast<int>(j));
      }
      filter->AllPotentials(others, &potential);
      prefilter_needed.push_back(potential.empty());
    }
    prefilter = std::move(filter);
  }

  // Compiles `text` with RE2 and puts it in the pool; the error when RE2 refuses it.
  std::string compile_linear(std::string text, const re2::RE2::Options& options, bool any_size) {
    auto compiled = std::make_unique<re2::RE2>(text, options);
    if (!compiled->ok()) return compiled->error().empty() ? std::string("invalid pattern") : compiled->error();
    if (!any_size && compiled->ProgramSize() > linear_max_program) return "pattern too large - compile failed";
    linear_options = options;
    linear_text = std::move(text);
    linear = true;
    pool.push_back(std::move(compiled));
    return {};
  }
};

namespace {

re2::RE2::Options linear_options(const Options& options) {
  re2::RE2::Options re2_options;
  re2_options.set_encoding(re2::RE2::Options::EncodingUTF8);
  re2_options.set_log_errors(false);
  re2_options.set_literal(options.literal);
  re2_options.set_case_sensitive(!options.case_insensitive);
  re2_options.set_never_capture(true);  // only the whole match is ever asked for
  re2_options.set_max_mem(linear_max_mem);
  return re2_options;
}

}  // namespace

base::Result<Regex> Regex::compile(const std::string& pattern_text, const Options& options) {
  auto code = std::make_shared<Code>();
  code->whole_words = options.whole_words;
  if (options.literal && code->compile_linear(pattern_text, linear_options(options), true).empty()) {
    code->literal = plan_literal(pattern_text, options.case_insensitive);
    const auto& run = code->literal.run;
    const bool ascii = std::all_of(run.begin(), run.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (code->literal.key_width != 0 && ascii) code->sieve = code->literal;
    return Regex(std::move(code));
  }
  Options as_pattern = options;
  as_pattern.literal = false;
  const std::string written = options.literal ? escape(pattern_text) : pattern_text;
  // A pattern of whole words is the pattern between word boundaries, where a shorter or
  // longer match at the same place may still meet them; literal text is checked by the matcher.
  const bool bounded = options.whole_words && !options.literal;
  if (bounded) code->whole_words = false;
  const std::string pattern = bounded ? "\\b(?:" + written + ")\\b" : written;
  const std::size_t lead = bounded ? 5 : 0;  // the bytes put in front of the pattern as written
  const Translation translated = translate(pattern);
  std::string linear_error;
  if (!translated.word_boundary) {
    linear_error = code->compile_linear(as_pattern.multi_line ? "(?m)" + translated.linear : translated.linear,
                                        linear_options(as_pattern), options.linear_only);
    if (linear_error.empty()) {
      code->build_prefilter();
      if (code->prefilter != nullptr) {
        const auto& runs = code->prefilter_runs;
        for (std::size_t i = 0; i < runs.size(); ++i) {
          if (!code->prefilter_needed[i] || runs[i].key_width == 0) continue;
          if (!code->sieve || runs[i].run.size() > code->sieve->run.size()) {
            code->sieve = runs[i];
            code->sieve_at = i;
          }
        }
      }
      if (code->prefilter != nullptr && options.multi_line && !may_match_line_feed(pattern)) {
        const auto& runs = code->prefilter_runs;
        for (std::size_t i = 0; i < runs.size(); ++i) {
          if (!code->prefilter_needed[i] || runs[i].key_width == 0) continue;
          if (!code->line_local || runs[i].run.size() > runs[code->line_key].run.size()) code->line_key = i;
          code->line_local = true;
        }
      }
      return Regex(std::move(code));
    }
  }
  if (options.linear_only) {
    return base::fail(linear_error.empty() ? std::string("word boundaries need the backtracking engine")
                                           : linear_error);
  }
  // The pattern as written is compiled first: its errors name places the user can follow.
  Pcre2Refusal refusal;
  pcre2_code* as_written = compile_pcre2(written, options, false, refusal);
  if (as_written == nullptr) return base::fail(pcre2_error_text(refusal.code, refusal.offset));
  pcre2_code_free(as_written);
  code->backtracking = compile_pcre2(translated.backtracking, options, true, refusal);
  if (code->backtracking == nullptr) {
    // Only a limit can refuse the translation of a pattern that compiles (its size, most
    // likely); the place is shown in the pattern as written.
    PCRE2_SIZE offset = refusal.offset;
    if (offset != PCRE2_UNSET) {
      offset = translated.backtracking_offsets.original(offset, pattern.size());
      offset = std::min(offset < lead ? 0 : offset - lead, written.size());
    }
    return base::fail(pcre2_error_text(refusal.code, offset));
  }
  if (options.valid_utf_subjects) code->match_options = PCRE2_NO_UTF_CHECK;
  return Regex(std::move(code));
}

bool Regex::linear() const { return code_->linear; }

bool Regex::may_match(std::string_view bytes) const {
  if (code_->prefilter != nullptr) {
    const auto& runs = code_->prefilter_runs;
    auto holds = [&](std::size_t i) {
      return runs[i].key_width == 0 || find_run(bytes, 0, runs[i]) != std::string_view::npos;
    };
    // The longest needed run first: most likely the rarest, so the one that settles most texts.
    const std::size_t first = code_->sieve_at;
    if (first < runs.size() && !holds(first)) return false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (i != first && code_->prefilter_needed[i] && !holds(i)) return false;
    }
    std::vector<int> present;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (code_->prefilter_needed[i] || holds(i)) present.push_back(static_cast<int>(i));
    }
    std::vector<int> potential;
    code_->prefilter->AllPotentials(present, &potential);
    return !potential.empty();
  }
  const LiteralPlan& plan = code_->literal;
  // Every match of literal text holds the run; a run of ASCII stands as the same bytes in any
  // such decoding.
  if (plan.key_width == 0) return true;
  for (char c : plan.run) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return find_run(bytes, 0, plan) != std::string_view::npos;
}

bool Regex::piece_may_hold(std::string_view piece) const {
  return !code_->sieve || find_run(piece, 0, *code_->sieve) != std::string_view::npos;
}

std::size_t Regex::piece_overlap() const { return code_->sieve ? code_->sieve->run.size() - 1 : 0; }

bool Regex::piece_test_is_whole() const { return code_->sieve && code_->prefilter == nullptr; }

struct Matcher::State {
  std::shared_ptr<const Regex::Code> code;
  std::unique_ptr<re2::RE2> linear;  // borrowed from the code's pool at the first search
  pcre2_match_data* data = nullptr;
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* stack = nullptr;

  State() = default;
  State(const State&) = delete;  // owns engine buffers
  State& operator=(const State&) = delete;
  ~State() {
    if (linear != nullptr) code->give_back(std::move(linear));
    pcre2_jit_stack_free(stack);
    pcre2_match_context_free(context);
    pcre2_match_data_free(data);
  }
};

Matcher::Matcher(const Regex& regex) : state_(std::make_unique<State>()) {
  state_->code = regex.code_;
  if (state_->code->backtracking == nullptr) return;
  state_->data = pcre2_match_data_create_from_pattern(state_->code->backtracking, nullptr);
  state_->context = pcre2_match_context_create(nullptr);
  if (state_->context != nullptr) {
    pcre2_set_match_limit(state_->context, match_limit);
    pcre2_set_depth_limit(state_->context, depth_limit);
    pcre2_set_heap_limit(state_->context, heap_limit);
  }
}

Matcher::Matcher(Matcher&&) noexcept = default;
Matcher& Matcher::operator=(Matcher&&) noexcept = default;
Matcher::~Matcher() = default;

Found Matcher::find(std::string_view subject, std::size_t from, Match& found) {
  while (true) {
    const Found result = find_candidate(subject, from, found);
    if (result != Found::Match || !state_->code->whole_words) return result;
    if (at_word_boundary(subject, found.start) && at_word_boundary(subject, found.end)) return result;
    if (found.start >= subject.size()) return Found::None;
    from = found.start + 1;
    while (from < subject.size() && is_continuation(subject[from])) ++from;
  }
}

Found Matcher::find_candidate(std::string_view subject, std::size_t from, Match& found) {
  const Regex::Code& code = *state_->code;
  if (code.line_local) {
    // Only the lines that hold every needed string, from the line of `from` on.
    const auto& runs = code.prefilter_runs;
    std::size_t look_from = from;
    while (true) {
      const std::size_t at = find_run(subject, look_from, runs[code.line_key]);
      if (at == std::string_view::npos) return Found::None;
      const std::size_t lf_before = at == 0 ? std::string_view::npos : subject.rfind('\n', at - 1);
      const std::size_t line_start = lf_before == std::string_view::npos ? 0 : lf_before + 1;
      const std::size_t lf_after = subject.find('\n', at);
      const std::size_t line_end = lf_after == std::string_view::npos ? subject.size() : lf_after;
      const std::size_t start = std::max(from, line_start);
      bool holds_all = true;
      for (std::size_t i = 0; i < runs.size() && holds_all; ++i) {
        if (!code.prefilter_needed[i] || i == code.line_key || runs[i].key_width == 0) continue;
        holds_all = find_run(subject.substr(0, line_end), line_start, runs[i]) != std::string_view::npos;
      }
      if (holds_all && start <= line_end && find_engine(subject, start, line_end, found) == Found::Match) {
        return Found::Match;
      }
      if (line_end >= subject.size()) return Found::None;
      look_from = line_end + 1;
    }
  }
  const LiteralPlan& plan = code.literal;
  if (plan.key_width == 0) return find_engine(subject, from, subject.size(), found);
  // Literal text: every match holds the run, so only the places where the run stands are
  // tried, the first one at `from` or later first. A match that starts at or before the run's
  // place lies wholly inside the window tried there, so the first of those is the leftmost
  // match; when there is none, every match holds the run at a later place.
  std::size_t look_from = from;
  while (true) {
    const std::size_t at = find_run(subject, look_from, plan);
    if (at == std::string_view::npos) return Found::None;
    look_from = at + plan.key_at + 1;
    if (plan.whole) {
      if (at < from) continue;
      found = {at, at + plan.run.size()};
      return Found::Match;
    }
    const std::size_t start = std::max(from, at >= plan.before ? at - plan.before : 0);
    const std::size_t end = std::min(subject.size(), at + plan.longest);
    if (find_engine(subject, start, end, found) == Found::Match && found.start <= at) return Found::Match;
  }
}

Found Matcher::find_engine(std::string_view subject, std::size_t from, std::size_t to, Match& found) {
  // An empty subject still needs a valid pointer.
  const char* base = subject.empty() ? "" : subject.data();
  const Regex::Code& code = *state_->code;
  if (code.linear) {
    if (state_->linear == nullptr) state_->linear = code.borrow();
    re2::StringPiece text(base, subject.size());
    re2::StringPiece match;
    if (!state_->linear->Match(text, from, to, re2::RE2::UNANCHORED, &match, 1)) return Found::None;
    found.start = static_cast<std::size_t>(match.data() - base);
    found.end = found.start + match.size();
    return Found::Match;
  }
  if (state_->data == nullptr) return Found::Limited;
  auto subject_ptr = reinterpret_cast<PCRE2_SPTR>(base);
  int rc = pcre2_match(code.backtracking, subject_ptr, subject.size(), from, code.match_options, state_->data,
                       state_->context);
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT && state_->stack == nullptr && state_->context != nullptr) {
    // The 32 KiB default stack was too small: give this matcher a stack of its own that may
    // grow to 1 MiB and try again. Most patterns never get here, so most matchers stay cheap.
    state_->stack = pcre2_jit_stack_create(jit_stack_start, jit_stack_max, nullptr);
    if (state_->stack != nullptr) {
      pcre2_jit_stack_assign(state_->context, nullptr, state_->stack);
      rc = pcre2_match(code.backtracking, subject_ptr, subject.size(), from, code.match_options, state_->data,
                       state_->context);
    }
  }
  if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL) return Found::None;
  if (rc < 0) return Found::Limited;  // match, depth, heap or JIT stack limit, or a bad offset
  PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(state_->data);
  found.start = ovector[0];
  found.end = ovector[1];
  // "\K" inside a lookahead can report an end before the start; treat it as empty.
  if (found.end < found.start) found.end = found.start;
  return Found::Match;
}

std::string escape(std::string_view literal) {
  std::string out;
  out.reserve(literal.size() * 2);
  for (char c : literal) {
    auto u = static_cast<unsigned char>(c);
    bool plain = u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    if (u == 0) {
      out += "\\x{0}";  // a NUL cannot follow a backslash as itself
      continue;
    }
    if (!plain) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace regex
