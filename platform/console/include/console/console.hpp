// The program's console: its arguments as UTF-8 text and its two output streams.
// Writing to a stream that has gone away (a closed pipe) ends the process quietly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace console {

// Prepares the streams (binary, UTF-8, broken pipes reported as write errors) and returns the
// command-line arguments without the program's own path.
std::vector<std::string> start(int argc, char** argv);

// Writes text to standard output (buffered) or standard error (unbuffered). A failed write
// ends the process at once with status 1 and no message: nobody is left to read it.
void out(std::string_view text);
void err(std::string_view text);

// Flushes standard output; false when the flush failed.
bool flush();

}  // namespace console
