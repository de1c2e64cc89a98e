#include "fuzzy_internal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using workspace_index::fuzzy_filter;
using workspace_index::fuzzy_score;

TEST(Fuzzy, Scores) {
  struct Case {
    std::string_view query, candidate;
    int want;
    std::vector<std::size_t> positions;
  };
  // Neighbouring rows isolate one effect each. "gp" takes positions 0 and 3 in both spellings, yet
  // the capital P in "GetPedido" gives 21 against 16. Positions count characters: in "FazAção"
  // they are 3, 4, 5, 6, where byte offsets would be 3, 4, 6, 8.
  const Case cases[] = {
      {"fo", "foo", 23, {0, 1}},
      {"foo", "foo", 53, {0, 1, 2}},
      {"Ped Ido", "U_PEDIDO", 58, {2, 3, 4, 5, 6, 7}},
      {"pedido", "U_PEDIDO", 58, {2, 3, 4, 5, 6, 7}},
      {"gp", "GetPedido", 21, {0, 3}},
      {"gp", "getpedido", 16, {0, 3}},
      {"x", "U_X", 9, {2}},
      {"a", "xaxa", 4, {3}},
      {"main", "src/main.rs", 62, {4, 5, 6, 7}},
      {"main", "src/app/main.prw", 60, {8, 9, 10, 11}},
      {"ped", "PEDIDO", 33, {0, 1, 2}},
      {"ped", "PE_D", 32, {0, 1, 3}},
      {"ped", "U_PEDIDO", 28, {2, 3, 4}},
      {"ped", "XPED", 24, {1, 2, 3}},
      {"ação", "FazAção", 39, {3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " ~ " + std::string(c.candidate));
    auto s = fuzzy_score(c.query, c.candidate);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->score, c.want);
    EXPECT_EQ(s->positions, c.positions);
  }
}

// A candidate character serves one query character only, so "aa" fails on "a". A blank query is no
// failure: it matches with score 0 and no positions.
TEST(Fuzzy, NoMatchWhenOutOfOrder) {
  EXPECT_FALSE(fuzzy_score("z", "abc"));
  EXPECT_FALSE(fuzzy_score("ba", "ab"));
  EXPECT_FALSE(fuzzy_score("aa", "a"));
  auto blank = fuzzy_score(" ", "abc");
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->score, 0);
  EXPECT_TRUE(blank->positions.empty());
}

TEST(Fuzzy, Normalisation) {
  EXPECT_EQ(workspace_index::normalize_query(" A b\tÇ "), U"abç");
  // The full lower-case mapping may grow a character; the per-character one never does.
  EXPECT_EQ(workspace_index::normalize_query("\u0130"), U"i\u0307");
  // One character comes out for each one that goes in, three for three here, so an index into the
  // lowered text also fits the original.
  EXPECT_EQ(workspace_index::lowercase_chars(U"\u0130AÇ"), U"iaç");
}

TEST(Fuzzy, FilterRanksAndCuts) {
  const std::vector<std::string> candidates = {"U_PEDIDO", "PEDIDO", "XPED", "PE_D", "zzz"};
  auto ranked = fuzzy_filter("ped", candidates, 50);
  std::vector<std::size_t> order;
  std::vector<int> scores;
  for (const auto& m : ranked) {
    order.push_back(m.index);
    scores.push_back(m.score);
  }
  // These are indexes into `candidates`, best score first; "zzz" does not match and is absent.
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 3, 0, 2}));
  EXPECT_EQ(scores, (std::vector<int>{33, 32, 28, 24}));

  auto cut = fuzzy_filter("ped", candidates, 2);
  ASSERT_EQ(cut.size(), 2u);
  // The cut follows the ranking: index 3 survives a limit of 2 although it stands fourth in the
  // given list.
  EXPECT_EQ(cut[1].index, 3u);

  // Equal scores keep the given order.
  auto ties = fuzzy_filter("a", {"ba", "ca", "da"}, 50);
  ASSERT_EQ(ties.size(), 3u);
  EXPECT_EQ(ties[0].index, 0u);
  EXPECT_EQ(ties[2].index, 2u);
}

TEST(Fuzzy, BlankQueryKeepsTheGivenOrder) {
  const std::vector<std::string> candidates = {"c", "a", "b"};
  for (std::string_view query : {"", "   "}) {
    auto all = fuzzy_filter(query, candidates, 50);
    ASSERT_EQ(all.size(), 3u);
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(all[i].index, i);
      EXPECT_EQ(all[i].score, 0);
      EXPECT_TRUE(all[i].positions.empty());
    }
  }
  EXPECT_EQ(fuzzy_filter("", candidates, 2).size(), 2u);
}

}  // namespace
