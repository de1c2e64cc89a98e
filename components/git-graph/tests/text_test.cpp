#include <gtest/gtest.h>

#include "text_internal.hpp"
#include "unicode/unicode.hpp"

namespace git_graph::detail {
namespace {

TEST(LossyUtf8Test, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string name, in, want;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"ascii", "abc", "abc"},
      {"valid multibyte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"lone continuation", "a\x80" "b", "a" + r + "b"},
      {"truncated three-byte at end", "a\xE2\x82", "a" + r},
      {"truncated then ascii", "\xE2\x82z", r + "z"},
      {"overlong two-byte", "\xC0\xAF", r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"invalid byte", "\xFF", r},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lossy_utf8(c.in), c.want);
    EXPECT_EQ(lossy_utf8(std::string(c.in)), c.want);
  }
}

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
