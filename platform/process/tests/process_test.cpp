#include "process/process.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "files/files.hpp"
#include "testing/system.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// The test's child program (tests/child.cpp), by its full path and by the folder it is in.
const std::string child = CHILD_PROGRAM;
const std::string child_folder = files::path_text(files::native_path(child).parent_path());
const std::string child_name = files::path_text(files::native_path(child).stem());

process::Output must_run(const process::Command& command) {
  auto result = process::run(command);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
  return result ? *result : process::Output{};
}

TEST(Process, ArgumentsReachTheProgramUnsplit) {
  // Blanks, quotes, backslashes (a trailing one too), an empty argument and shell characters
  // each arrive as one argument, exactly.
  auto out = must_run({child, {"args", "a b", "$HOME", "*", "'q'", "\"dq\"", "x\\\"y", "C:\\Program Files\\", "", "é"},
                       {}, {}});
  EXPECT_EQ(out.out, "[a b][$HOME][*]['q'][\"dq\"][x\\\"y][C:\\Program Files\\][][é]");
  EXPECT_EQ(out.exit_code, 0);
}

TEST(Process, CapturesBothStreamsWithoutDeadlock) {
  // Each stream gets far more than a pipe buffer holds, interleaved.
  auto out = must_run({child, {"flood"}, {}, {}});
  EXPECT_EQ(out.out.size(), 2000u * 49);
  EXPECT_EQ(out.err.size(), 2000u * 49);
  EXPECT_EQ(out.exit_code, 3);
}

TEST(Process, StandardOutputInPiecesAsItComes) {
  // The pieces put together are the whole output, the error stream is still captured, and
  // Output::out stays empty.
  std::string pieces;
  std::size_t count = 0;
  auto run = process::run({child, {"flood"}, {}, {}}, [&](std::string_view piece) {
    pieces.append(piece);
    ++count;
  });
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(pieces, [] {
    std::string lines;
    for (int i = 0; i < 2000; ++i) lines += std::string(48, 'x') + "\n";
    return lines;
  }());
  EXPECT_GT(count, 1u);
  EXPECT_EQ(run->out, "");
  EXPECT_EQ(run->err.size(), 2000u * 49);
  EXPECT_EQ(run->exit_code, 3);

  // A taker that throws is not called again; the child is drained and waited for, and the
  // exception reaches the caller.
  std::size_t calls = 0;
  auto throwing = [&](std::string_view) {
    ++calls;
    throw std::runtime_error("cheio");
  };
  EXPECT_THROW((void)process::run({child, {"flood"}, {}, {}}, throwing), std::runtime_error);
  EXPECT_EQ(calls, 1u);
}

TEST(Process, EnvironmentWorkingFolderAndClosedInput) {
  test_support::TempDir dir;
  auto out = must_run({child, {"env", "ZENTRIO_X"}, {{"ZENTRIO_X", "0"}}, dir.str()});
  EXPECT_EQ(out.out, "0|" + dir.str() + "|fim\n");
  // The variable was the child's alone.
  EXPECT_EQ(test_support::get_env("ZENTRIO_X"), std::nullopt);
  EXPECT_EQ(process::environment_variable("ZENTRIO_X"), std::nullopt);
}

TEST(Process, ProgramIsLookedUpOnTheSearchPath) {
  auto out = must_run({child_name, {"args", "ok"}, {{"PATH", child_folder}}, {}});
  EXPECT_EQ(out.out, "[ok]");
}

TEST(Process, MissingProgramIsAnError) {
  auto missing = process::run({"zentrio-no-such-program", {}, {}, {}});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);

  auto empty_path = process::run({child_name, {"args"}, {{"PATH", ""}}, {}});
  ASSERT_FALSE(empty_path.has_value());
  EXPECT_EQ(empty_path.error(), std::errc::no_such_file_or_directory);
}

TEST(Process, AProgramInTheCurrentFolderIsNeverRun) {
  // A git planted in an untrusted checkout: neither the working folder we run in nor the one
  // we give the child is searched, only the folders on PATH.
  test_support::TempDir planted;
  test_support::TempDir empty;
  const fs::path program = files::native_path(child);
  const fs::path git = planted.path() / ("git" + files::path_text(program.extension()));
  fs::copy_file(program, git);
  const fs::path before = fs::current_path();
  fs::current_path(planted.path());
  auto from_here = process::run({"git", {"args"}, {{"PATH", empty.str()}}, planted.str()});
  fs::current_path(before);
  ASSERT_FALSE(from_here.has_value()) << "the planted program ran: " << from_here->out;
  EXPECT_EQ(from_here.error(), std::errc::no_such_file_or_directory);
  // On PATH it is found: the copy itself works.
  auto on_path = process::run({"git", {"args", "x"}, {{"PATH", planted.str()}}, {}});
  ASSERT_TRUE(on_path.has_value());
  EXPECT_EQ(on_path->out, "[x]");
}

}  // namespace
