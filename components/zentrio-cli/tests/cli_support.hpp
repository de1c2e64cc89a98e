// Support for the command-line tests: runs the built zentrio binary and makes temporary
// folders with files in them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/temp_dir.hpp"

namespace cli_test {

struct Run {
  int status = -1;
  std::string out;
  std::string err;
};

struct RunOptions {
  std::vector<std::pair<std::string, std::string>> env;  // added or replaced for the run
  std::string cwd;                                        // working folder; empty keeps ours
};

// Runs build/zentrio with `args` and returns its exit status and both streams.
Run zentrio(const std::vector<std::string>& args, const RunOptions& options = {});

// Runs build/zentrio as a user that permissions bind. Root ignores them, so as root (as in CI)
// the run happens in a forked child that has become the unprivileged user 65534; the folders
// it needs must be open to that user.
Run zentrio_unprivileged(const std::vector<std::string>& args, const RunOptions& options = {});

// True in a build under AddressSanitizer, which needs more address space than a run is held to.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
inline constexpr bool sanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool sanitized = false;
#endif

// Runs build/zentrio ended after 20 s and, outside a sanitizer build (which needs the address
// space), held to `address_space` bytes (4 GB by default): a run that hangs or runs out of memory ends with a
// status that says so (124 for the time, 128 and the signal for a crash) instead of hanging the
// test or filling the machine. With `count_out`, standard output is not kept: `out` is the
// number of its bytes, so that a run may print more than memory holds. POSIX only (sh,
// timeout and prlimit).
Run zentrio_bounded(const std::vector<std::string>& args, bool count_out = false,
                    const std::string& address_space = "4000000000");

// Runs any program the same way (git, sh, ...); fails the test when it cannot start.
Run run_program(const std::string& program, const std::vector<std::string>& args,
                const RunOptions& options = {});

// Makes the folder `folder` a git repository with a.prw added, then damages its index file,
// so that git's listing of it fails with damaged_index_error.
void make_damaged_repository(const std::string& folder);
inline constexpr std::string_view damaged_index_error =
    "git falhou (128): error: bad signature 0x58524944\nfatal: index file corrupt";

// The examples folder of the source tree.
std::string examples_dir();

// A fresh folder under the system's temporary folder, removed with everything in it; `write`
// hands back the file's path as text, ready for an argument list.
class TempDir : public test_support::TempDir {
 public:
  // Writes `bytes` to `name`, creating parent folders; returns the full path.
  std::string write(const std::string& name, const std::string& bytes) const {
    return files::path_text(test_support::TempDir::write(name, bytes));
  }
};

}  // namespace cli_test
