// The Windows runner with the start of its second reader thread handed in, so that a test can
// make that start fail.
#pragma once

#include <functional>
#include <string_view>
#include <system_error>
#include <thread>

#include "process/process.hpp"

namespace process::detail {

// Starts a thread running `work`; throws std::system_error when no thread can be started.
using ThreadStart = std::function<std::thread(std::function<void()>)>;

// process::run with the reader of standard error started by `start_thread`. When that fails the
// child is ended and waited for, every handle of the run is closed, and the run fails with the
// thread's error.
base::Result<Output, std::error_code> run_with(const Command& command,
                                               const std::function<void(std::string_view)>& on_out,
                                               const ThreadStart& start_thread);

}  // namespace process::detail
