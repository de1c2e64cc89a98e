// The system's side of console::start.
#pragma once

#include <string>
#include <vector>

namespace console::detail {

// Prepares the standard streams for binary UTF-8 output with broken pipes reported as write
// errors, and returns the command-line arguments as UTF-8 text without the program's path.
std::vector<std::string> prepare_streams_and_arguments(int argc, char** argv);

// Gives the console back as prepare_streams_and_arguments found it, before the process ends
// without running the exit handlers (a failed write).
void leave_console();

}  // namespace console::detail
