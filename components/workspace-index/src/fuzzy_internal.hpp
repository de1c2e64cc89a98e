// Fuzzy ranking of candidate texts against a short query: the query's characters must occur
// in order; hits on word starts, in runs and in the last path component score higher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace workspace_index {

// One ranked candidate.
struct FuzzyMatch {
  std::vector<std::size_t> positions;  // candidate character index of each query character
  std::size_t index = 0;               // place of the candidate in the list given
  std::int32_t score = 0;              // higher is better; may be negative
};

// A score with the positions it was computed from.
struct FuzzyScore {
  std::int32_t score = 0;
  std::vector<std::size_t> positions;
};

// At most `limit` candidates, best first (ties by index); a blank query keeps the first
// `limit` candidates in order with score 0.
std::vector<FuzzyMatch> fuzzy_filter(std::string_view query, const std::vector<std::string>& candidates,
                                     std::size_t limit);

// The score of one candidate, or nothing when the query's characters do not occur in order.
std::optional<FuzzyScore> fuzzy_score(std::string_view query, std::string_view candidate);

// fuzzy_score of every candidate, in candidate order, keeping the matching ones.
std::vector<FuzzyMatch> score_candidates(std::string_view query, const std::vector<std::string>& candidates);

// The query's characters without white space, each replaced by its full lower-case mapping.
std::u32string normalize_query(std::string_view query);

// Each character replaced by the first character of its lower-case mapping; same length.
std::u32string lowercase_chars(std::u32string_view characters);

}  // namespace workspace_index
