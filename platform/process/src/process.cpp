// The parts of running a program that are the same on every system.
#include "process/process.hpp"

namespace process {

base::Result<Output, std::error_code> run(const Command& command) {
  std::string out;
  auto result = run(command, [&out](std::string_view piece) { out.append(piece); });
  if (result) result->out = std::move(out);
  return result;
}

}  // namespace process
