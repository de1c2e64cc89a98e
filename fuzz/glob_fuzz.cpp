// libFuzzer target for the include and exclude globs: a glob's answer on a path agrees with
// the small matcher below, which follows the glob rules directly instead of going through a
// regular expression. The input's first byte splits the rest into a glob and a path, and
// each byte is mapped onto a small alphabet: the glob characters, "/", ".", "\", blanks,
// letters in both cases (one of them outside ASCII) and characters that regular expressions
// treat specially. Line feeds are left out: "**" stands for the engine's ".*", which does not
// cross one. Some paths are also grown to 64 KiB for the time limit.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "utf32.hpp"
#include "unicode/unicode.hpp"
#include "glob_internal.hpp"

namespace {

constexpr std::string_view alphabet[] = {"*", "*", "?", "/", "/", ".", "\\", " ", "a", "A", "b",
                                         "s", "S", "x", "\xC3\xA9", "\xC3\x89", "[", "]", "(",
                                         ")", "+", "$", "^", "|", "{", "}", "-", "1", "\t", ","};

std::string mapped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) out += alphabet[static_cast<unsigned char>(c) % std::size(alphabet)];
  return out;
}

// One step of a glob: a character, "?", "*", "**" or "**/".
enum class Step { Char, One, Star, AnyText, AnyFolders };
struct Piece {
  Step step;
  char32_t c = 0;
};

// The glob as steps, and whether it holds a "/"; none when it is blank.
std::optional<std::pair<std::vector<Piece>, bool>> parse_glob(std::string_view glob) {
  std::u32string text = fuzz::utf32(unicode::trim(glob));
  for (char32_t& c : text)
    if (c == U'\\') c = U'/';
  while (text.starts_with(U"./")) text.erase(0, 2);
  if (text.empty()) return std::nullopt;
  if (text.back() == U'/') text += U"**";
  bool has_slash = text.find(U'/') != std::u32string::npos;
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'*' && i + 1 < text.size() && text[i + 1] == U'*') {
      bool folders = i + 2 < text.size() && text[i + 2] == U'/';
      pieces.push_back({folders ? Step::AnyFolders : Step::AnyText});
      i += folders ? 2 : 1;
    } else if (text[i] == U'*') {
      pieces.push_back({Step::Star});
    } else if (text[i] == U'?') {
      pieces.push_back({Step::One});
    } else {
      pieces.push_back({Step::Char, text[i]});
    }
  }
  return std::make_pair(std::move(pieces), has_slash);
}

// Whether the steps from `p` match the whole of `text` from `t`, memoised in `memo`
// (0 unknown, 1 no, 2 yes).
bool matches(const std::vector<Piece>& pieces, std::size_t p, const std::u32string& text, std::size_t t,
             std::vector<std::uint8_t>& memo) {
  std::uint8_t& known = memo[p * (text.size() + 1) + t];
  if (known != 0) return known == 2;
  bool result = false;
  if (p == pieces.size()) {
    result = t == text.size();
  } else {
    const Piece& piece = pieces[p];
    switch (piece.step) {
      case Step::Char:
        result = t < text.size() &&
                 unicode::simple_lowercase(text[t]) == unicode::simple_lowercase(piece.c) &&
                 matches(pieces, p + 1, text, t + 1, memo);
        break;
      case Step::One:
        result = t < text.size() && text[t] != U'/' && matches(pieces, p + 1, text, t + 1, memo);
        break;
      case Step::Star:
      case Step::AnyText:
        for (std::size_t e = t;; ++e) {
          if (matches(pieces, p + 1, text, e, memo)) {
            result = true;
            break;
          }
          if (e == text.size() || (piece.step == Step::Star && text[e] == U'/')) break;
        }
        break;
      case Step::AnyFolders:
        // Nothing, or any text that ends with "/".
        result = matches(pieces, p + 1, text, t, memo);
        for (std::size_t e = t; !result && e < text.size(); ++e)
          result = text[e] == U'/' && matches(pieces, p + 1, text, e + 1, memo);
        break;
    }
  }
  known = result ? 2 : 1;
  return result;
}

bool whole_match(const std::vector<Piece>& pieces, const std::u32string& text) {
  std::vector<std::uint8_t> memo((pieces.size() + 1) * (text.size() + 1), 0);
  return matches(pieces, 0, text, 0, memo);
}

// The glob's answer on `path` by its rules: a glob with "/" matches a run of whole components
// that starts at a component; one without "/" matches the file name or any component.
bool reference_matches(std::string_view glob, std::string_view path) {
  auto parsed = parse_glob(glob);
  if (!parsed) return false;
  const auto& [pieces, has_slash] = *parsed;
  std::u32string text = fuzz::utf32(path);
  if (has_slash) {
    for (std::size_t begin = 0; begin <= text.size(); ++begin) {
      if (begin > 0 && text[begin - 1] != U'/') continue;
      for (std::size_t end = begin; end <= text.size(); ++end) {
        if (end < text.size() && text[end] != U'/') continue;
        if (whole_match(pieces, text.substr(begin, end - begin))) return true;
      }
    }
    return false;
  }
  for (std::size_t begin = 0; begin <= text.size();) {
    std::size_t end = std::min(text.find(U'/', begin), text.size());
    if (whole_match(pieces, text.substr(begin, end - begin))) return true;
    begin = end + 1;
  }
  return false;
}

// The first half of `path` repeated, then its second half, to about `size` bytes.
std::string grown(std::string_view path, std::size_t size) {
  std::string_view first = path.substr(0, path.size() / 2);
  std::string_view second = path.substr(path.size() / 2);
  std::string out;
  while (!first.empty() && out.size() < size / 2) out += first;
  while (!second.empty() && out.size() < size) out += second;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t split = std::min<std::size_t>(data[0] % 32, rest.size());
  std::string glob = mapped(rest.substr(0, split));
  std::string path = mapped(rest.substr(split));

  // The glob alone, without the commas that would split it into a list.
  std::string single;
  for (char c : glob)
    if (c != ',') single += c;
  auto compiled = workspace_index::glob_to_regex(single);
  bool want = reference_matches(single, path);
  if (!compiled) {
    FUZZ_CHECK(!parse_glob(single).has_value());
    return 0;
  }
  FUZZ_CHECK(workspace_index::glob_set_matches({*compiled}, path) == want);

  // A list matches when one of its globs does.
  bool any = false;
  std::size_t start = 0;
  for (std::size_t comma = 0; comma != std::string::npos; start = comma + 1) {
    comma = glob.find(',', start);
    any = any || reference_matches(std::string_view(glob).substr(start, comma - start), path);
  }
  FUZZ_CHECK(workspace_index::glob_set_matches(workspace_index::compile_glob_list(glob), path) == any);

  // One input in 256, by its first byte (a glob of up to 8 characters), also tries the glob on
  // a path grown to 64 KiB.
  if (data[0] == 0x28) (void)workspace_index::glob_set_matches({*compiled}, grown(path, 64 * 1024));
  return 0;
}
