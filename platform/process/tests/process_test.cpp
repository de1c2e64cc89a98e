#include "process/process.hpp"

#include <gtest/gtest.h>

namespace {

process::Output must_run(const process::Command& command) {
  auto result = process::run(command);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
  return result ? *result : process::Output{};
}

TEST(Process, ArgumentsReachTheProgramUnsplit) {
  auto out = must_run({"printf", {"[%s]", "a b", "$HOME", "*", "'q'"}, {}, {}});
  EXPECT_EQ(out.out, "[a b][$HOME][*]['q']");
  EXPECT_EQ(out.exit_code, 0);
}

TEST(Process, CapturesBothStreamsWithoutDeadlock) {
  // Each stream gets far more than a pipe buffer holds, interleaved.
  auto out = must_run({"sh", {"-c", "i=0; while [ $i -lt 2000 ]; do "
                                    "echo xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx; "
                                    "echo yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy >&2; "
                                    "i=$((i+1)); done; exit 3"}, {}, {}});
  EXPECT_EQ(out.out.size(), 2000u * 49);
  EXPECT_EQ(out.err.size(), 2000u * 49);
  EXPECT_EQ(out.exit_code, 3);
}

TEST(Process, EnvironmentWorkingFolderAndClosedInput) {
  auto out = must_run({"sh", {"-c", "printf '%s|' \"$ZENTRIO_X\" \"$(pwd)\"; cat; echo fim"},
                       {{"ZENTRIO_X", "0"}}, "/"});
  EXPECT_EQ(out.out, "0|/|fim\n");
}

TEST(Process, MissingProgramIsAnError) {
  auto missing = process::run({"zentrio-no-such-program", {}, {}, {}});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);

  auto empty_path = process::run({"sh", {"-c", "true"}, {{"PATH", ""}}, {}});
  ASSERT_FALSE(empty_path.has_value());
  EXPECT_EQ(empty_path.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
