// Runs a program to completion and captures what it prints.
// No shell is involved: the program is looked up on the search path and gets the arguments as given.
#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace process {

struct Command {
  std::string program;                                    // looked up on PATH only, unless it names a folder
  std::vector<std::string> args;                          // without the program itself
  std::vector<std::pair<std::string, std::string>> env;   // set (or replaced) for the child only
  std::string cwd;                                        // working folder; empty keeps ours
};

struct Output {
  int exit_code = 0;  // the program's exit status; 128 + signal number when a signal ended it
  std::string out;    // everything written to standard output
  std::string err;    // everything written to standard error
};

// Starts `command` with standard input at the null device, drains both output pipes together
// and waits for the child. Fails only when the program cannot be started (for example
// std::errc::no_such_file_or_directory when it is not on the search path).
base::Result<Output, std::error_code> run(const Command& command);

// The value of our own environment variable `name` as UTF-8 text; nothing when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

}  // namespace process
