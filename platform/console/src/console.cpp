// Standard streams through stdio with a large output buffer; what differs by system (the
// arguments, the streams' modes, broken pipes) is in console_posix.cpp and console_win32.cpp.
#include "console/console.hpp"

#include <cstdio>
#include <cstdlib>

#include "console_internal.hpp"

namespace console {
namespace {

void write_or_quit(std::FILE* stream, std::string_view text) {
  if (text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
    detail::leave_console();
    std::_Exit(1);
  }
}

}  // namespace

std::vector<std::string> start(int argc, char** argv) {
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  return detail::prepare_streams_and_arguments(argc, argv);
}

void out(std::string_view text) { write_or_quit(stdout, text); }

void err(std::string_view text) {
  std::fflush(stdout);
  write_or_quit(stderr, text);
}

bool flush() { return std::fflush(stdout) == 0; }

}  // namespace console
