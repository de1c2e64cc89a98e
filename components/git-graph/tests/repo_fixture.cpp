#include "repo_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testing/system.hpp"

namespace git_graph_test {

FakeGit::FakeGit() {
  old_path_ = test_support::get_env("PATH");
  test_support::set_env("PATH", FAKE_GIT_FOLDER + std::string(1, test_support::path_list_separator) +
                                    old_path_.value_or(""));
  test_support::set_env("FAKE_GIT_DIR", dir_.str());
  // Proves that the runner sets the variable itself rather than inheriting it.
  test_support::set_env("GIT_TERMINAL_PROMPT", "1");
}

FakeGit::~FakeGit() {
  test_support::set_env("PATH", old_path_);
  test_support::set_env("FAKE_GIT_DIR", std::nullopt);
  test_support::set_env("GIT_TERMINAL_PROMPT", std::nullopt);
}

void FakeGit::reply(const std::string& sub_command, const std::string& out, const std::string& err,
                    int code) const {
  dir_.write(sub_command + ".out", out);
  dir_.write(sub_command + ".err", err);
  dir_.write(sub_command + ".code", std::to_string(code));
}

std::vector<std::vector<std::string>> FakeGit::calls() const {
  std::ifstream in(dir_.path() / "calls");
  std::vector<std::vector<std::string>> runs(1);
  for (std::string line; std::getline(in, line);) {
    if (line == "--end--") {
      runs.emplace_back();
    } else {
      runs.back().push_back(line);
    }
  }
  runs.pop_back();
  return runs;
}

std::string FakeGit::prompt_setting() const {
  std::ifstream in(dir_.path() / "prompt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

PathOverride::PathOverride(const std::string& value) : old_(test_support::get_env("PATH")) {
  test_support::set_env("PATH", value);
}

PathOverride::~PathOverride() { test_support::set_env("PATH", old_); }

}  // namespace git_graph_test
