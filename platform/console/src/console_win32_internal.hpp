// How the Windows side changes the console's output code page and puts it back, with the two
// system calls replaceable so that a test can follow them where no console exists (wine).
#pragma once

#include <windows.h>

namespace console::detail {

struct CodePageCalls {
  UINT(WINAPI* get)();      // GetConsoleOutputCP: 0 without a console
  BOOL(WINAPI* set)(UINT);  // SetConsoleOutputCP
};

// The calls the code page goes through; a test replaces them before console::start.
CodePageCalls& code_page_calls();

// Switches the console's output to UTF-8 and keeps the page it had, to put back on every way
// out: the end of main or exit(), a failed write (leave_console), an uncaught exception, and a
// console event such as Ctrl+C or the window closing. Does nothing without a console, or when
// the console is at UTF-8 already.
void switch_to_utf8();

// Puts back the page switch_to_utf8 found, once, whichever way out comes first.
void restore_code_page();

// The handler of console events: the page is put back and the event goes on to the next
// handler, which ends the process.
BOOL WINAPI on_console_event(DWORD event);

}  // namespace console::detail
