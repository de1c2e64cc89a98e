// A stand-in for git in the tests, built as a program named git so that the runner finds it
// on PATH like the real one. It appends its arguments, one a line, and "--end--" to the file
// calls in $FAKE_GIT_DIR, writes the GIT_TERMINAL_PROMPT it was given to the file prompt, then
// for the sub-command S (its third argument, after "-C" and the folder) prints the files S.out
// and S.err and exits with the number in S.code.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.hpp"

namespace {

bool read(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Binary streams, so that a reply reaches the runner byte for byte (no CR added on Windows).
  const std::vector<std::string> args = console::start(argc, argv);
  const char* folder = std::getenv("FAKE_GIT_DIR");
  if (folder == nullptr) return 97;
  const std::string dir = folder;
  {
    std::ofstream calls(dir + "/calls", std::ios::binary | std::ios::app);
    for (const std::string& arg : args) calls << arg << '\n';
    calls << "--end--\n";
  }
  const char* prompt = std::getenv("GIT_TERMINAL_PROMPT");
  std::ofstream(dir + "/prompt", std::ios::binary) << (prompt ? prompt : "");
  if (args.size() < 3) return 0;
  const std::string& sub_command = args[2];
  std::string bytes;
  if (read(dir + "/" + sub_command + ".out", bytes)) console::out(bytes);
  if (read(dir + "/" + sub_command + ".err", bytes)) console::err(bytes);
  console::flush();
  if (read(dir + "/" + sub_command + ".code", bytes)) return std::atoi(bytes.c_str());
  return 0;
}
