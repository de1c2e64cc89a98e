// libFuzzer target for the fuzzy ranking. The input's first byte splits the rest (as UTF-8)
// into a query and candidates, one per line. A candidate scores when the query's characters
// occur in it in order, at strictly ascending positions that hold them, with a score inside the
// bounds of the scoring rules; the ranking keeps at most the limit, best first and ties in
// list order, with the scores of the candidates alone. For one input in 256 the query is also
// scored against a candidate of 64 KiB made from the input, which only a ranking linear in
// the candidate's length finishes within the fuzzer's time limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "utf32.hpp"
#include "unicode/unicode.hpp"
#include "fuzzy_internal.hpp"

namespace {

bool is_subsequence(std::u32string_view part, std::u32string_view whole) {
  std::size_t i = 0;
  for (char32_t c : whole)
    if (i < part.size() && part[i] == c) ++i;
  return i == part.size();
}

void check_score(std::string_view query, std::string_view candidate) {
  std::u32string q = workspace_index::normalize_query(query);
  std::u32string c = fuzz::utf32(candidate);
  std::u32string l = workspace_index::lowercase_chars(c);
  FUZZ_CHECK(l.size() == c.size());
  auto score = workspace_index::fuzzy_score(query, candidate);
  FUZZ_CHECK(score.has_value() == is_subsequence(q, l));
  if (!score) return;
  FUZZ_CHECK(score->positions.size() == q.size());
  for (std::size_t i = 0; i < q.size(); ++i) {
    std::size_t p = score->positions[i];
    FUZZ_CHECK(p < c.size() && l[p] == q[i]);
    FUZZ_CHECK(i == 0 || score->positions[i - 1] < p);
  }
  // At most 19 points a character and 20 once; at least 1 a character, minus 5 for the base
  // name's length and 1 for each "/" of the candidate.
  std::int64_t slashes = 0;
  for (char32_t ch : c) slashes += ch == U'/';
  std::int64_t n = static_cast<std::int64_t>(q.size());
  FUZZ_CHECK(score->score <= 19 * n + 20);
  FUZZ_CHECK(q.empty() ? score->score == 0 : score->score >= n - 5 - slashes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string text = unicode::lossy_utf8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  std::size_t split = std::min<std::size_t>(data[0] % 16, text.size());
  while (split < text.size() && (static_cast<unsigned char>(text[split]) & 0xC0) == 0x80) ++split;
  std::string query = text.substr(0, split);
  std::vector<std::string> candidates;
  for (std::size_t start = split; start <= text.size();) {
    std::size_t lf = std::min(text.find('\n', start), text.size());
    candidates.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }

  for (const std::string& candidate : candidates) check_score(query, candidate);

  const std::size_t limit = data[0] % 5;
  std::vector<workspace_index::FuzzyMatch> ranked = workspace_index::fuzzy_filter(query, candidates, limit);
  FUZZ_CHECK(ranked.size() <= limit);
  if (unicode::trim(query).empty()) {
    FUZZ_CHECK(ranked.size() == std::min(limit, candidates.size()));
    for (std::size_t i = 0; i < ranked.size(); ++i)
      FUZZ_CHECK(ranked[i].index == i && ranked[i].score == 0 && ranked[i].positions.empty());
  } else {
    std::vector<workspace_index::FuzzyMatch> all = workspace_index::score_candidates(query, candidates);
    FUZZ_CHECK(ranked.size() == std::min(limit, all.size()));
    for (std::size_t i = 0; i < ranked.size(); ++i) {
      const workspace_index::FuzzyMatch& m = ranked[i];
      FUZZ_CHECK(m.index < candidates.size());
      auto alone = workspace_index::fuzzy_score(query, candidates[m.index]);
      FUZZ_CHECK(alone.has_value() && alone->score == m.score && alone->positions == m.positions);
      if (i > 0) {
        const workspace_index::FuzzyMatch& p = ranked[i - 1];
        FUZZ_CHECK(p.score > m.score || (p.score == m.score && p.index < m.index));
      }
    }
  }

  // A first byte that gives a query of five bytes picks the inputs that are grown.
  if (data[0] == 0x85 && !text.empty()) {
    std::string big;
    while (big.size() < 64 * 1024) big += text;
    (void)workspace_index::fuzzy_score(query, big);
    (void)workspace_index::fuzzy_filter(query, {big}, 1);
  }
  return 0;
}
