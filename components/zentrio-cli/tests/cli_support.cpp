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

Run zentrio_bounded(const std::vector<std::string>& args, bool count_out, const std::string& address_space) {
  const std::string limit = sanitized ? "" : "prlimit --as=" + address_space + " ";
  std::vector<std::string> sh_args;
  if (count_out) {
    // The status goes to standard error as the last line, since the pipe's status is wc's.
    sh_args = {"-c", "{ timeout 20 " + limit + "\"$0\" \"$@\"; echo \"status=$?\" >&2; } | wc -c", ZENTRIO_BIN};
  } else {
    sh_args = {"-c", "exec timeout 20 " + limit + "\"$0\" \"$@\"", ZENTRIO_BIN};
  }
  sh_args.insert(sh_args.end(), args.begin(), args.end());
  Run run = run_program("sh", sh_args);
  if (count_out) {
    std::size_t at = run.err.rfind("status=");
    run.status = at == std::string::npos ? -1 : std::stoi(run.err.substr(at + 7));
    run.err.erase(at == std::string::npos ? run.err.size() : at);
    while (!run.out.empty() && (run.out.back() == '\n' || run.out.back() == ' ')) run.out.pop_back();
  }
  return run;
}

std::string examples_dir() { return ZENTRIO_EXAMPLES; }

}  // namespace cli_test
