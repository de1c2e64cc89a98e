// Standard streams through stdio with a large output buffer. SIGPIPE is ignored on POSIX so
// that a reader closing the pipe (zentrio tokens big.prw | head -1) shows up as a failed
// write, which ends the process quietly instead of killing it with a signal.
#include "console/console.hpp"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <csignal>
#endif

namespace console {
namespace {

void write_or_quit(std::FILE* stream, std::string_view text) {
  if (text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) std::_Exit(1);
}

#ifdef _WIN32
std::string narrow(const wchar_t* wide) {
  int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  return text;
}
#endif

}  // namespace

std::vector<std::string> start(int argc, char** argv) {
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  std::vector<std::string> args;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 1; wide && i < count; ++i) args.push_back(narrow(wide[i]));
  if (wide) ::LocalFree(wide);
#else
  std::signal(SIGPIPE, SIG_IGN);
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
  return args;
}

void out(std::string_view text) { write_or_quit(stdout, text); }

void err(std::string_view text) {
  std::fflush(stdout);
  write_or_quit(stderr, text);
}

bool flush() { return std::fflush(stdout) == 0; }

}  // namespace console
