// The real git for tests: one way to run it on a folder, with a fixed identity and no system
// or user configuration, and repositories whose commits get fixed dates.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/temp_dir.hpp"

namespace test_support {

// True when git can be started here; a Windows build run under wine cannot run the Linux git.
bool git_runs();

// Skips the current test, with the reason, where git cannot be started.
#define ZENTRIO_REQUIRE_GIT()                                                     \
  do {                                                                           \
    if (!::test_support::git_runs()) GTEST_SKIP() << "git cannot be started here"; \
  } while (false)

// Runs `git -C folder args...` as "Ana <ana@example.com>", with "main" as the first branch,
// no signing and neither the system's nor the user's configuration; `env` is added for the
// run. Fails the current test when git cannot start or does not exit with 0. Returns git's
// standard output.
std::string git(const std::filesystem::path& folder, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& env = {});

// A repository made by the real git in a fresh temporary folder, on branch "main"; every
// commit gets the next fixed date, one minute apart, so the log order is fixed.
class GitRepo {
 public:
  GitRepo();

  const std::filesystem::path& path() const { return dir_.path(); }
  // The folder's path as text.
  std::string str() const { return dir_.str(); }
  // Runs git in the repository at the current date, as test_support::git does.
  std::string git(const std::vector<std::string>& args);
  // Commits whatever is staged (an empty commit and an empty subject allowed) at the next
  // date; returns the new commit's full hash.
  std::string commit(const std::string& subject);
  // Writes `bytes` to the file `name` of the work tree.
  void write(const std::string& name, const std::string& bytes) const { dir_.write(name, bytes); }

 private:
  TempDir dir_;
  int clock_ = 0;
};

}  // namespace test_support
