#include "cli_support.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "files/files.hpp"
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

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zentrio-cli-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; give write access back before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
  return file.string();
}

std::string TempDir::read(const std::string& name) const {
  auto bytes = files::read_file(at(name));
  return bytes ? *bytes : std::string("<missing>");
}

}  // namespace cli_test
