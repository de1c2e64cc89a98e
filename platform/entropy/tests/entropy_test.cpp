#include "entropy/entropy.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Entropy, RandomBitsDifferFromDrawToDraw) {
  // Eight draws of 64 bits from a working source are all different, short of a 2^-58 chance.
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 8; ++i) {
    auto value = entropy::random_u64();
    ASSERT_TRUE(value.has_value());
    seen.insert(*value);
  }
  EXPECT_EQ(seen.size(), 8u);
}

TEST(Entropy, ProcessIdIsStableAndNotZero) {
  EXPECT_NE(entropy::process_id(), 0u);
  EXPECT_EQ(entropy::process_id(), entropy::process_id());
}

}  // namespace
