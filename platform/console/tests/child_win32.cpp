// The program the console tests start. It pretends a console at code page 850 by replacing
// the code page calls (wine gives a test none), writing each page set to the file named by its
// second argument, starts the console and leaves by the way its first argument names:
//   return   main returns 0;
//   exit     std::exit(3);
//   broken   a write to standard output fails (the output was closed first);
//   throw    an exception nobody catches.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "console/console.hpp"
#include "console_win32_internal.hpp"

namespace {

const char* record = nullptr;

UINT WINAPI page_850() { return 850; }

BOOL WINAPI record_page(UINT page) {
  if (std::FILE* file = std::fopen(record, "ab")) {
    std::fprintf(file, "%u\n", page);
    std::fclose(file);
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string way = argv[1];
  record = argv[2];
  console::detail::code_page_calls() = {page_850, record_page};
  console::start(argc, argv);
  if (way == "exit") std::exit(3);
  if (way == "broken") {
    ::CloseHandle(::GetStdHandle(STD_OUTPUT_HANDLE));
    console::out(std::string(1 << 20, 'x'));  // more than the buffer holds: written at once
    return 4;  // never reached: the failed write ends the process
  }
  if (way == "throw") throw std::runtime_error("ninguém pega");
  return 0;
}
