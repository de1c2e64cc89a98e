// Support for the command-line tests: runs the built zentrio binary and makes temporary
// folders with files in them.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// Runs any program the same way (git, sh, ...); fails the test when it cannot start.
Run run_program(const std::string& program, const std::vector<std::string>& args,
                const RunOptions& options = {});

// The examples folder of the source tree.
std::string examples_dir();

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;  // owns the folder on disk
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Path of `name` inside the folder.
  std::string at(const std::string& name) const { return (path_ / name).string(); }
  // Writes `bytes` to `name`, creating parent folders; returns the full path.
  std::string write(const std::string& name, const std::string& bytes) const;
  // Reads `name` whole; "<missing>" when it cannot be read.
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace cli_test
