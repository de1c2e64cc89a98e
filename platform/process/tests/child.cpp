// The program the process tests start, the same on every system (no sh or printf, which
// Windows lacks). Its first argument picks what it does:
//   args A...   prints each further argument in brackets;
//   flood       writes 2000 lines of 49 bytes to each stream, interleaved, and exits with 3;
//   endless     writes lines to standard output until a write fails;
//   env NAME    prints the variable NAME (or "<unset>"), "|", the working folder, "|", then
//               what standard input holds, and "fim".
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "files/files.hpp"
#include "process/process.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args = console::start(argc, argv);
  const std::string mode = args.empty() ? "" : args[0];
  if (mode == "args") {
    std::string out;
    for (std::size_t i = 1; i < args.size(); ++i) out += "[" + args[i] + "]";
    console::out(out);
  } else if (mode == "flood") {
    const std::string x(48, 'x'), y(48, 'y');
    for (int i = 0; i < 2000; ++i) {
      console::out(x + "\n");
      console::flush();
      console::err(y + "\n");
    }
    console::flush();
    return 3;
  } else if (mode == "endless") {
    const std::string x(48, 'x');
    while (true) {
      console::out(x + "\n");
      if (!console::flush()) return 1;
    }
  } else if (mode == "env" && args.size() > 1) {
    std::string input;
    for (int c; (c = std::getchar()) != EOF;) input += static_cast<char>(c);
    console::out(process::environment_variable(args[1]).value_or("<unset>") + "|" +
                 files::path_text(std::filesystem::current_path()) + "|" + input + "fim\n");
  } else {
    return 2;
  }
  return console::flush() ? 0 : 1;
}
