#include "cli_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/files.hpp"
#include "process/process.hpp"
#include "testing/git.hpp"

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

void make_damaged_repository(const std::string& folder) {
  const auto path = files::native_path(folder);
  std::filesystem::create_directories(path);
  std::ofstream(path / "a.prw", std::ios::binary) << "x\n";
  test_support::git(path, {"init", "-q"});
  test_support::git(path, {"add", "a.prw"});
  // The right size for an index of one entry, with a signature that is not "DIRC".
  std::ofstream(path / ".git" / "index", std::ios::binary | std::ios::trunc) << "DIRX" << std::string(60, '\0');
}

std::string examples_dir() { return ZENTRIO_EXAMPLES; }

}  // namespace cli_test
