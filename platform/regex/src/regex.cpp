// The regular-expression layer over PCRE2 (8-bit code units, UTF mode).
//
// A Regex holds the compiled code, JIT-compiled when the platform supports it, behind a
// shared pointer so that copies and threads share one read-only compilation. Each Matcher
// owns what PCRE2 writes while matching: the match data, a match context with the
// backtracking limits, and a JIT stack. Because PCRE2 backtracks, a pathological pattern such
// as "(a+)+$" could run for hours on a long line; the match and depth limits turn that into
// an ordinary "limit hit" result that callers treat as the end of the subject.
//
// In caseless UTF mode "s" also matches U+017F and "k" also matches U+212A, two characters
// whose UTF-8 forms are longer than one byte; a pattern that begins with one of those letters
// therefore gets no fixed first code unit, and PCRE2 falls back to a slow scan of the whole
// subject. Such a pattern (the letter may stand behind leading "\b" and "(?:") is compiled a
// second time with that letter written as "(?-i:[sS])" (or "[kK]"): the two forms match alike
// on every subject that does not hold the wide character, which the matcher checks once per
// subject before it uses the second form.
#include "regex/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <string>

namespace regex {
namespace {

// Budget of one pcre2_match call: enough for any sane pattern on a 4 MiB file, small enough
// that a catastrophic one gives up within a fraction of a second.
constexpr std::uint32_t match_limit = 5'000'000;
constexpr std::uint32_t depth_limit = 10'000;
constexpr std::size_t jit_stack_start = 32 * 1024;
constexpr std::size_t jit_stack_max = 1024 * 1024;

std::string error_text(int code, PCRE2_SIZE offset) {
  PCRE2_UCHAR buffer[256];
  int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  std::string text = n > 0 ? std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n))
                           : std::string("unknown error");
  return text + " at offset " + std::to_string(offset);
}

// The UTF-8 form of the other character that caseless `letter` matches beyond ASCII, when
// that letter is one of the two that have one; empty otherwise.
std::string_view wide_case_partner(char letter) {
  switch (letter) {
    case 's':
    case 'S':
      return "\xC5\xBF";  // U+017F LATIN SMALL LETTER LONG S
    case 'k':
    case 'K':
      return "\xE2\x84\xAA";  // U+212A KELVIN SIGN
    default:
      return {};
  }
}

bool contains(std::string_view subject, std::string_view needle) {
  const char* at = subject.data();
  const char* end = at + subject.size();
  while (at < end) {
    const void* lead = std::memchr(at, needle[0], static_cast<std::size_t>(end - at));
    if (lead == nullptr) return false;
    at = static_cast<const char*>(lead);
    if (static_cast<std::size_t>(end - at) >= needle.size() &&
        std::memcmp(at, needle.data(), needle.size()) == 0) {
      return true;
    }
    ++at;
  }
  return false;
}

pcre2_code* compile_code(const std::string& pattern, std::uint32_t flags, int& error, PCRE2_SIZE& offset) {
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  if (context == nullptr) return nullptr;
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  pcre2_set_bsr(context, PCRE2_BSR_UNICODE);
  pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                       flags, &error, &offset, context);
  pcre2_compile_context_free(context);
  if (compiled != nullptr) pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
  return compiled;
}

}  // namespace

struct Regex::Code {
  pcre2_code* code = nullptr;
  // The same pattern with its first letter matched without the wide partner; used only on
  // subjects that do not hold `partner`. Null when the pattern needs no such form.
  pcre2_code* narrow = nullptr;
  std::string_view partner;
  std::uint32_t match_options = 0;

  Code() = default;
  Code(const Code&) = delete;  // owns the compiled code
  Code& operator=(const Code&) = delete;
  ~Code() {
    pcre2_code_free(narrow);
    pcre2_code_free(code);
  }
};

base::Result<Regex> Regex::compile(const std::string& pattern, const Options& options) {
  std::uint32_t flags = PCRE2_UTF | PCRE2_UCP;
  if (options.case_insensitive) flags |= PCRE2_CASELESS;
  if (options.multi_line) flags |= PCRE2_MULTILINE;
  if (!options.valid_utf_subjects) flags |= PCRE2_MATCH_INVALID_UTF;

  int error = 0;
  PCRE2_SIZE offset = PCRE2_UNSET;
  pcre2_code* compiled = compile_code(pattern, flags, error, offset);
  if (compiled == nullptr) {
    if (offset == PCRE2_UNSET) return base::fail(std::string("out of memory"));
    return base::fail(error_text(error, offset));
  }

  auto code = std::make_shared<Code>();
  code->code = compiled;
  if (options.valid_utf_subjects) code->match_options = PCRE2_NO_UTF_CHECK;
  // A letter in first place, or after leading word boundaries and group openings (as the
  // whole-word search writes its patterns), is always a literal atom, and a group in its place
  // keeps every quantifier, alternation and group number of the pattern as it was.
  std::size_t first = 0;
  while (true) {
    if (pattern.compare(first, 2, "\\b") == 0) {
      first += 2;
    } else if (pattern.compare(first, 3, "(?:") == 0) {
      first += 3;
    } else {
      break;
    }
  }
  if (options.case_insensitive && first < pattern.size()) {
    if (std::string_view partner = wide_case_partner(pattern[first]); !partner.empty()) {
      const char lower = pattern[first] == 's' || pattern[first] == 'S' ? 's' : 'k';
      std::string narrow = pattern.substr(0, first) + "(?-i:[" + lower + static_cast<char>(lower - 'a' + 'A') +
                           "])" + pattern.substr(first + 1);
      int narrow_error = 0;
      PCRE2_SIZE narrow_offset = 0;
      code->narrow = compile_code(narrow, flags, narrow_error, narrow_offset);
      code->partner = partner;
    }
  }
  return Regex(std::move(code));
}

bool Regex::is_match(std::string_view subject) const {
  Matcher matcher(*this);
  Match m;
  return matcher.find_in(matcher.code_for(subject), subject, 0, false, false, m) > 0;
}

struct Matcher::State {
  std::shared_ptr<const Regex::Code> code;
  pcre2_match_data* data = nullptr;
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* stack = nullptr;

  State() = default;
  State(const State&) = delete;  // owns engine buffers
  State& operator=(const State&) = delete;
  ~State() {
    pcre2_jit_stack_free(stack);
    pcre2_match_context_free(context);
    pcre2_match_data_free(data);
  }
};

Matcher::Matcher(const Regex& regex) : state_(std::make_unique<State>()) {
  state_->code = regex.code_;
  state_->data = pcre2_match_data_create_from_pattern(state_->code->code, nullptr);
  state_->context = pcre2_match_context_create(nullptr);
  if (state_->context != nullptr) {
    pcre2_set_match_limit(state_->context, match_limit);
    pcre2_set_depth_limit(state_->context, depth_limit);
  }
}

Matcher::Matcher(Matcher&&) noexcept = default;
Matcher& Matcher::operator=(Matcher&&) noexcept = default;
Matcher::~Matcher() = default;

int Matcher::code_for(std::string_view subject) const {
  const Regex::Code& code = *state_->code;
  if (code.narrow == nullptr || contains(subject, code.partner)) return 0;
  return 1;
}

int Matcher::find(std::string_view subject, std::size_t from, bool not_empty_at_start,
                  bool anchored, Match& found) {
  return find_in(0, subject, from, not_empty_at_start, anchored, found);
}

int Matcher::find_in(int form, std::string_view subject, std::size_t from, bool not_empty_at_start,
                     bool anchored, Match& found) {
  if (state_->data == nullptr) return -1;
  const pcre2_code* compiled = form == 1 ? state_->code->narrow : state_->code->code;
  std::uint32_t options = state_->code->match_options;
  if (not_empty_at_start) options |= PCRE2_NOTEMPTY_ATSTART;
  if (anchored) options |= PCRE2_ANCHORED;
  // An empty subject still needs a valid pointer.
  auto subject_ptr = reinterpret_cast<PCRE2_SPTR>(subject.empty() ? "" : subject.data());
  int rc = pcre2_match(compiled, subject_ptr, subject.size(), from, options, state_->data, state_->context);
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT && state_->stack == nullptr && state_->context != nullptr) {
    // The 32 KiB default stack was too small: give this matcher a stack of its own that may
    // grow to 1 MiB and try again. Most patterns never get here, so most matchers stay cheap.
    state_->stack = pcre2_jit_stack_create(jit_stack_start, jit_stack_max, nullptr);
    if (state_->stack != nullptr) {
      pcre2_jit_stack_assign(state_->context, nullptr, state_->stack);
      rc = pcre2_match(compiled, subject_ptr, subject.size(), from, options, state_->data, state_->context);
    }
  }
  if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL) return 0;
  if (rc < 0) return -1;  // match, depth, heap or JIT stack limit, or a bad offset
  PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(state_->data);
  found.start = ovector[0];
  found.end = ovector[1];
  // "\K" inside a lookahead can report an end before the start; treat it as empty.
  if (found.end < found.start) found.end = found.start;
  return 1;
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
