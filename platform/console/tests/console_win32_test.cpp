// The console's output code page is put back on every way out, with the code page calls
// replaced (under wine no test has a console of its own).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "console_win32_internal.hpp"
#include "files/files.hpp"
#include "process/process.hpp"
#include "testing/temp_dir.hpp"

namespace {

std::string pages_set;
UINT page_found = 0;

UINT WINAPI found() { return page_found; }

BOOL WINAPI record_page(UINT page) {
  pages_set += std::to_string(page) + " ";
  return TRUE;
}

TEST(ConsoleCodePage, PutBackOnEveryWayOut) {
  struct Case {
    const char* way;
    int status;
  };
  const Case cases[] = {{"return", 0}, {"exit", 3}, {"broken", 1}, {"throw", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    test_support::TempDir dir;
    const std::string record = dir.at("pages");
    auto run = process::run({CONSOLE_CHILD, {c.way, record}, {}, {}});
    ASSERT_TRUE(run.has_value()) << run.error().message();
    EXPECT_EQ(run->exit_code, c.status) << run->err;
    EXPECT_EQ(dir.read("pages"), "65001\n850\n");
  }
}

TEST(ConsoleCodePage, PutBackOnAConsoleEventOnceAndOnlyWhenChanged) {
  console::detail::code_page_calls() = {found, record_page};
  struct Case {
    UINT found;
    std::string want;
  };
  const Case cases[] = {
      {850, "65001 850 "},  // Ctrl+C: the page goes back and the event goes on
      {65001, ""},          // UTF-8 already: nothing to change
      {0, ""},              // no console
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.found);
    page_found = c.found;
    pages_set.clear();
    console::detail::switch_to_utf8();
    EXPECT_EQ(console::detail::on_console_event(CTRL_C_EVENT), FALSE);
    console::detail::restore_code_page();  // a later way out puts nothing back again
    EXPECT_EQ(pages_set, c.want);
  }
  console::detail::code_page_calls() = {::GetConsoleOutputCP, ::SetConsoleOutputCP};
}

}  // namespace
