// POSIX side: the arguments are bytes already. SIGPIPE is ignored so that a reader closing
// the pipe (zentrio tokens big.prw | head -1) shows up as a failed write, which ends the
// process quietly instead of killing it with a signal. SIGXFSZ is ignored for the same
// reason: a file-size limit (ulimit -f) makes the write fail with "File too large", which the
// command reports, and the file being written stays whole.
//
// With the GNU C library, blocks of up to 16 MiB come from the heap instead of mappings of
// their own. The search reads and decodes thousands of files of up to a few MiB on many
// threads; a mapping per block costs fresh page faults, and unmapping it makes the kernel stop
// every thread of the process to drop the pages, which took more time than the reading. A
// run is short, so what the heap keeps serves the next file.
#include <csignal>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "console_internal.hpp"

namespace console::detail {

std::vector<std::string> prepare_streams_and_arguments(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
#endif
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

// Nothing on the terminal is changed.
void leave_console() {}

}  // namespace console::detail
