// What the workspace commands share with their tests.
#pragma once

#include <chrono>
#include <string>

namespace zentrio_cli {

// An elapsed time in its largest whole unit, the rest as decimals without trailing zeros:
// "1.5s", "12.5ms", "3µs", "850ns".
std::string duration_text(std::chrono::nanoseconds elapsed);

}  // namespace zentrio_cli
