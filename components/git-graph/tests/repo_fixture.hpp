// Test support: temporary folders, real git repositories with fixed dates, and a stand-in for
// git (the program fake_git) that prints what a test asks and records the arguments it was given.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/git.hpp"
#include "testing/temp_dir.hpp"

namespace git_graph_test {

// A fresh folder under the system's temporary folder (its path resolved, as git prints it),
// removed with everything in it.
using test_support::TempDir;

// A repository made by the real git; every commit gets the next fixed date, one minute apart.
using Repo = test_support::GitRepo;

// Puts the fake `git` first on PATH while it lives. For the sub-command S (the argument after
// "-C" and the folder) it prints the files S.out and S.err and exits with S.code.
class FakeGit {
 public:
  FakeGit();
  FakeGit(const FakeGit&) = delete;  // changes the process environment
  FakeGit& operator=(const FakeGit&) = delete;
  ~FakeGit();

  void reply(const std::string& sub_command, const std::string& out, const std::string& err = "",
             int code = 0) const;
  // The argument lists of every run so far, one list per run.
  std::vector<std::vector<std::string>> calls() const;
  // The value of GIT_TERMINAL_PROMPT seen by the last run.
  std::string prompt_setting() const;

 private:
  TempDir dir_;
  std::optional<std::string> old_path_;
};

// Sets PATH to `value` while it lives.
class PathOverride {
 public:
  explicit PathOverride(const std::string& value);
  PathOverride(const PathOverride&) = delete;  // changes the process environment
  PathOverride& operator=(const PathOverride&) = delete;
  ~PathOverride();

 private:
  std::optional<std::string> old_;
};

}  // namespace git_graph_test
