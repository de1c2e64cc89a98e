/*
 * Runs git as a child process for tests, with a set identity, branch name and commit dates, so the
 * same steps give the same history. The free function builds the command line and environment and
 * reports failures to the running test. GitRepo's methods go through it with their own folder and
 * a clock that each commit moves on.
 */
#include "testing/git.hpp"

#include <gtest/gtest.h>

#include "files/files.hpp"
#include "process/process.hpp"

namespace test_support {

bool git_runs() {
  // The probe runs on the first call; later calls reuse its answer.
  static const bool runs = [] {
    auto run = process::run({"git", {"--version"}, {}, ""});
    return run.has_value() && run->exit_code == 0;
  }();
  return runs;
}

std::string git(const std::filesystem::path& folder, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::string> full = {"-C", files::path_text(folder), "-c", "user.name=Ana",
                                   "-c", "user.email=ana@example.com", "-c", "init.defaultBranch=main",
                                   "-c", "commit.gpgsign=false"};
  // git takes -C and -c only before the subcommand, so args go last.
  full.insert(full.end(), args.begin(), args.end());
  std::vector<std::pair<std::string, std::string>> variables = {{"GIT_CONFIG_NOSYSTEM", "1"},
                                                                {"GIT_CONFIG_GLOBAL", "/dev/null"}};
  variables.insert(variables.end(), env.begin(), env.end());
  auto run = process::run({"git", full, variables, ""});
  if (!run) {
    ADD_FAILURE() << "cannot start git: " << run.error().message();
    return {};
  }
  EXPECT_EQ(run->exit_code, 0) << "git " << (args.empty() ? "" : args.front()) << ": " << run->err;
  return run->out;
}

GitRepo::GitRepo() { git({"init", "-q", "-b", "main"}); }

std::string GitRepo::git(const std::vector<std::string>& args) {
  // With clock_ at 2 this gives 1700000120 +0000, two minutes after the base.
  std::string date = std::to_string(1700000000 + 60 * clock_) + " +0000";
  return test_support::git(path(), args, {{"GIT_AUTHOR_DATE", date}, {"GIT_COMMITTER_DATE", date}});
}

std::string GitRepo::commit(const std::string& subject) {
  ++clock_;
  git({"commit", "-q", "--allow-empty", "--allow-empty-message", "-m", subject});
  std::string hash = git({"rev-parse", "HEAD"});
  while (!hash.empty() && hash.back() == '\n') hash.pop_back();
  return hash;
}

}  // namespace test_support
