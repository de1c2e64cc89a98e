#include "cli_support.hpp"

#include <gtest/gtest.h>

#include "process/process.hpp"

namespace cli_test {

Run run_program(const std::string& program, const std::vector<std::string>& args,
                const RunOptions& options) {
  auto result = process::run({program, args, options.env, options.cwd});
  if (!result) {
    ADD_FAILURE() << "cannot start " << program << ": " << result.error().message();
    return {};
  }
  return Run{result->exit_code, std::move(result->out), std::move(result->err)};
}

Run zentrio(const std::vector<std::string>& args, const RunOptions& options) {
  return run_program(ZENTRIO_BIN, args, options);
}

std::string examples_dir() { return ZENTRIO_EXAMPLES; }

}  // namespace cli_test
