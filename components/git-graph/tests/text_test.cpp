#include <gtest/gtest.h>

#include "unicode/unicode.hpp"

namespace git_graph::detail {
namespace {

// The trim every query and parser of the git tools applies to git's output.
TEST(TrimTest, RemovesUnicodeWhiteSpaceAtBothEnds) {
  using unicode::trim;
  EXPECT_EQ(trim(" \t\r\n\v\f a b \n"), "a b");
  EXPECT_EQ(trim("\xC2\xA0x\xE3\x80\x80"), "x");                       // NBSP, ideographic space
  EXPECT_EQ(trim("\xE2\x80\x8Ax\xE2\x80\xA8\xC2\x85"), "x");            // hair space, LS, NEL
  EXPECT_EQ(trim("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");                    // zero width space is not White_Space
  EXPECT_EQ(trim("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim(""), "");
}

}  // namespace
}  // namespace git_graph::detail
