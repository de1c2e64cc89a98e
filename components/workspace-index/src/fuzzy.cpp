// Fuzzy scoring in two passes over a candidate's characters. The backward pass finds, for
// each query character, the latest index it can take while the rest of the query still fits
// behind it; that proves the match exists and bounds the forward pass, which takes for each
// query character the first word start or the first index right after the previous choice,
// falling back to the latest index. The positions are then scored by the table of points
// below; sorting happens once, over the matching candidates only.
#include "fuzzy_internal.hpp"

#include <algorithm>

#include "unicode/unicode.hpp"

namespace workspace_index {
namespace {

constexpr std::int32_t points_match = 1;
constexpr std::int32_t points_adjacent = 7;
constexpr std::int32_t points_word_start = 5;
constexpr std::int32_t points_in_base = 3;
constexpr std::int32_t points_base_start = 4;
constexpr std::int32_t points_base_equal = 20;

std::u32string chars_of(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto d = unicode::decode_utf8(text, i);
    out.push_back(d.value);
    i += d.length;
  }
  return out;
}

bool is_separator(char32_t c) {
  return c == U' ' || c == U'-' || c == U'.' || c == U'/' || c == U'\\' || c == U'_';
}

bool is_word_start(const std::u32string& c, std::size_t k) {
  if (k == 0) return true;
  if (is_separator(c[k - 1])) return true;
  return unicode::is_uppercase(c[k]) && unicode::is_lowercase(c[k - 1]);
}

bool is_blank(std::string_view text) {
  for (char32_t c : chars_of(text)) {
    if (!unicode::is_white_space(c)) return false;
  }
  return true;
}

}  // namespace

std::u32string normalize_query(std::string_view query) {
  std::u32string out;
  for (char32_t c : chars_of(query)) {
    if (!unicode::is_white_space(c)) unicode::append_lowercase(c, out);
  }
  return out;
}

std::u32string lowercase_chars(std::u32string_view characters) {
  std::u32string out;
  out.reserve(characters.size());
  std::u32string mapped;
  for (char32_t c : characters) {
    if (c < 0x80) {
      out.push_back(c >= U'A' && c <= U'Z' ? c + 32 : c);
      continue;
    }
    mapped.clear();
    unicode::append_lowercase(c, mapped);
    out.push_back(mapped.empty() ? c : mapped[0]);
  }
  return out;
}

namespace {

// fuzzy_score against a query already normalised, and not empty.
std::optional<FuzzyScore> score_normalized(const std::u32string& q, std::string_view candidate) {
  // Every query character takes a candidate character of its own, and a character takes at
  // least one byte.
  if (q.size() > candidate.size()) return std::nullopt;
  const std::u32string c = chars_of(candidate);
  const std::u32string l = lowercase_chars(c);

  std::size_t base = 0;
  std::size_t slashes_before_base = 0;
  for (std::size_t k = 0; k < c.size(); ++k) {
    if (c[k] == U'/' || c[k] == U'\\') base = k + 1;
  }
  for (std::size_t k = 0; k < base; ++k) {
    if (c[k] == U'/') ++slashes_before_base;
  }

  // Backward pass: the latest index of each query character.
  std::vector<std::size_t> latest(q.size());
  std::size_t end = l.size();
  for (std::size_t i = q.size(); i-- > 0;) {
    std::size_t k = end;
    while (k > 0 && l[k - 1] != q[i]) --k;
    if (k == 0) return std::nullopt;
    latest[i] = k - 1;
    end = k - 1;
  }

  // Forward pass: word starts and runs first, the latest index otherwise.
  std::vector<std::size_t> positions(q.size());
  for (std::size_t i = 0; i < q.size(); ++i) {
    std::size_t from = i == 0 ? 0 : positions[i - 1] + 1;
    std::size_t chosen = latest[i];
    for (std::size_t k = from; k <= latest[i]; ++k) {
      if (l[k] != q[i]) continue;
      if (is_word_start(c, k) || (i > 0 && k == positions[i - 1] + 1)) {
        chosen = k;
        break;
      }
    }
    positions[i] = chosen;
  }

  std::int32_t score = 0;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    std::size_t p = positions[i];
    score += (i > 0 && p == positions[i - 1] + 1) ? points_adjacent : points_match;
    if (is_word_start(c, p)) score += points_word_start;
    if (p >= base) score += points_in_base;
    if (p == base) score += points_base_start;
  }
  const std::size_t base_length = c.size() - base;
  score -= static_cast<std::int32_t>(std::min<std::size_t>(base_length, 40) / 8);
  score -= static_cast<std::int32_t>(slashes_before_base);

  std::u32string_view base_name = std::u32string_view(l).substr(base);
  std::size_t dot = base_name.find(U'.');
  if (base_name == q || (dot != std::u32string_view::npos && base_name.substr(0, dot) == q)) {
    score += points_base_equal;
  }
  return FuzzyScore{score, std::move(positions)};
}

}  // namespace

std::optional<FuzzyScore> fuzzy_score(std::string_view query, std::string_view candidate) {
  const std::u32string q = normalize_query(query);
  if (q.empty()) return FuzzyScore{};
  return score_normalized(q, candidate);
}

std::vector<FuzzyMatch> score_candidates(std::string_view query, const std::vector<std::string>& candidates) {
  std::vector<FuzzyMatch> matches;
  // Normalised once: a long query would otherwise cost its length for every candidate.
  const std::u32string q = normalize_query(query);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (q.empty()) {
      matches.push_back(FuzzyMatch{{}, i, 0});
    } else if (auto s = score_normalized(q, candidates[i])) {
      matches.push_back(FuzzyMatch{std::move(s->positions), i, s->score});
    }
  }
  return matches;
}

std::vector<FuzzyMatch> fuzzy_filter(std::string_view query, const std::vector<std::string>& candidates,
                                     std::size_t limit) {
  std::vector<FuzzyMatch> matches;
  if (is_blank(query)) {
    std::size_t n = std::min(candidates.size(), limit);
    matches.reserve(n);
    for (std::size_t i = 0; i < n; ++i) matches.push_back(FuzzyMatch{{}, i, 0});
    return matches;
  }
  matches = score_candidates(query, candidates);
  std::stable_sort(matches.begin(), matches.end(), [](const FuzzyMatch& a, const FuzzyMatch& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.index < b.index;
  });
  if (matches.size() > limit) matches.resize(limit);
  return matches;
}

}  // namespace workspace_index
