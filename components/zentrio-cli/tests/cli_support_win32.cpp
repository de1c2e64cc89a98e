// The Windows side of the test support: permissions bind every user alike there, so a run
// without privileges is an ordinary run.
#include "cli_support.hpp"

namespace cli_test {

Run zentrio_unprivileged(const std::vector<std::string>& args, const RunOptions& options) {
  return zentrio(args, options);
}

}  // namespace cli_test
