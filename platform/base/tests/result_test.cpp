/*
 * Checks that a Result reports the side it was built from and hands back its content, for plain,
 * same-type, move-only and void values.
 */
#include "base/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

base::Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return base::fail(std::string("não é dígito: ") + c);
  return c - '0';
}

TEST(Result, HoldsValueOrError) {
  auto ok = parse_digit('7');
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, 7);
  auto bad = parse_digit('x');
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "não é dígito: x");
}

TEST(Result, SameTypeForValueAndError) {
  base::Result<std::string, std::string> value = std::string("v");
  // Both sides are std::string, so only the wrapper from fail selects the error alternative.
  base::Result<std::string, std::string> error = base::fail(std::string("e"));
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value.value(), "v");
  ASSERT_FALSE(error.has_value());
  EXPECT_EQ(error.error(), "e");
}

TEST(Result, MoveOnlyValueAndVoid) {
  base::Result<std::unique_ptr<int>> owned = std::make_unique<int>(3);
  // std::move picks the rvalue overload of value(), without which the unique_ptr could not leave;
  // owned then holds null.
  std::unique_ptr<int> taken = std::move(owned).value();
  EXPECT_EQ(*taken, 3);
  base::Status done;
  EXPECT_TRUE(done.has_value());
  // The literal decays to const char*, from which the std::string error is built.
  base::Status failed = base::fail("uso: x");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "uso: x");
}

}  // namespace
