// Windows side: binary streams (no CR added before each LF), UTF-8 output on the console, and
// the arguments from the wide-character command line, split by the system's rules. The
// console belongs to the user's shell and outlives us: its code page is put back on the way out.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "console_internal.hpp"
#include "console_win32_internal.hpp"

namespace console::detail {
namespace {

std::string narrow(const wchar_t* wide) {
  int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  return text;
}

// The page to put back, 0 for none. The exit handlers and the console's event thread reach it
// with no state to be handed, hence one for the process.
std::atomic<UINT> found_page{0};

std::terminate_handler next_terminate = nullptr;

[[noreturn]] void restore_and_terminate() {
  restore_code_page();
  if (next_terminate) next_terminate();
  std::abort();
}

}  // namespace

CodePageCalls& code_page_calls() {
  static CodePageCalls calls{::GetConsoleOutputCP, ::SetConsoleOutputCP};
  return calls;
}

void switch_to_utf8() {
  const UINT page = code_page_calls().get();
  if (page == 0 || page == CP_UTF8) return;
  if (code_page_calls().set(CP_UTF8) == 0) return;
  found_page = page;
  std::atexit(restore_code_page);
  next_terminate = std::set_terminate(restore_and_terminate);
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

void restore_code_page() {
  if (const UINT page = found_page.exchange(0); page != 0) code_page_calls().set(page);
}

BOOL WINAPI on_console_event(DWORD) {
  restore_code_page();
  return FALSE;
}

void leave_console() { restore_code_page(); }

std::vector<std::string> prepare_streams_and_arguments(int, char**) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  switch_to_utf8();
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 1; wide && i < count; ++i) args.push_back(narrow(wide[i]));
  if (wide) ::LocalFree(wide);
  return args;
}

}  // namespace console::detail
