// Runs a program to completion and captures what it prints.
// No shell is involved: the program is looked up on the search path and gets the arguments as given.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// run, but standard output goes to `on_out` piece by piece as the child writes it, in order,
// and Output::out stays empty: the caller can act on the first lines while the child is
// still writing the rest. `on_out` is called on the calling thread. Should it throw, it is
// not called again, the child's output is drained and the child waited for, and then the
// exception goes on to the caller.
base::Result<Output, std::error_code> run(const Command& command,
                                          const std::function<void(std::string_view)>& on_out);

// The value of our own environment variable `name` as UTF-8 text; nothing when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

}  // namespace process
