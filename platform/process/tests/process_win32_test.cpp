// The Windows runner's own paths that no ordinary run reaches.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <string_view>
#include <system_error>
#include <thread>

#include "process_internal.hpp"

namespace {

// The processes we started that are still running.
int our_running_children() {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
    if (entry.th32ParentProcessID == ::GetCurrentProcessId()) ++count;
  ::CloseHandle(snapshot);
  return count;
}

TEST(ProcessWin32, AReaderThatCannotStartFailsTheRunAndLeavesNoChild) {
  // The child writes until its output is closed: held open, it would run on for ever.
  auto no_thread = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  auto run = process::detail::run_with({CHILD_PROGRAM, {"endless"}, {}, {}}, [](std::string_view) {}, no_thread);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error(), std::errc::resource_unavailable_try_again);
  EXPECT_EQ(our_running_children(), 0);
}

}  // namespace
