#include "repo_fixture.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace git_graph_test {

FakeGit::FakeGit() {
  dir_.write("git",
             "#!/bin/sh\n"
             "d=\"$FAKE_GIT_DIR\"\n"
             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$d/calls\"\n"
             "echo '--end--' >> \"$d/calls\"\n"
             "printf '%s' \"$GIT_TERMINAL_PROMPT\" > \"$d/prompt\"\n"
             "[ -f \"$d/$3.out\" ] && cat \"$d/$3.out\"\n"
             "[ -f \"$d/$3.err\" ] && cat \"$d/$3.err\" >&2\n"
             "[ -f \"$d/$3.code\" ] && exit \"$(cat \"$d/$3.code\")\"\n"
             "exit 0\n");
  std::filesystem::permissions(dir_.path() / "git", std::filesystem::perms::owner_all);
  const char* old = ::getenv("PATH");
  old_path_ = old ? old : "";
  ::setenv("PATH", (dir_.path().string() + ":" + old_path_).c_str(), 1);
  ::setenv("FAKE_GIT_DIR", dir_.path().c_str(), 1);
  // Proves that the runner sets the variable itself rather than inheriting it.
  ::setenv("GIT_TERMINAL_PROMPT", "1", 1);
}

FakeGit::~FakeGit() {
  ::setenv("PATH", old_path_.c_str(), 1);
  ::unsetenv("FAKE_GIT_DIR");
  ::unsetenv("GIT_TERMINAL_PROMPT");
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

PathOverride::PathOverride(const std::string& value) {
  const char* old = ::getenv("PATH");
  old_ = old ? old : "";
  ::setenv("PATH", value.c_str(), 1);
}

PathOverride::~PathOverride() { ::setenv("PATH", old_.c_str(), 1); }

}  // namespace git_graph_test
