/*
 * Looks option words up by exact comparison with a whole argument, so "--type=x" does not match
 * "--type". The lenient class keeps only a view of the arguments and searches it afresh on each
 * call, while the strict scan walks the list once and stops at the first error. Neither one
 * changes the arguments.
 */
#include "options.hpp"

#include <algorithm>

namespace zentrio_cli {

// Only a view is kept, so the argument vector must outlive this object. Clamping `first` to the
// size turns an empty argument list into an empty view, since a subspan offset past the end is
// undefined.
Options::Options(const Args& args, std::size_t first)
    : args_(std::span<const std::string>(args).subspan(std::min(first, args.size()))) {}

bool Options::flag(std::string_view flag) const {
  return std::find(args_.begin(), args_.end(), flag) != args_.end();
}

std::optional<std::string> Options::value(std::string_view option) const {
  auto it = std::find(args_.begin(), args_.end(), option);
  if (it == args_.end() || it + 1 == args_.end()) return std::nullopt;
  return *(it + 1);
}

base::Result<StrictArgs> scan_strict(const Args& args, std::span<const std::string_view> options) {
  StrictArgs found;
  found.values.resize(options.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto option = std::find(options.begin(), options.end(), arg);
    if (option != options.end()) {
      if (i + 1 == args.size()) return base::fail(arg + " pede um valor");
      // The increment consumes the value, so a value such as "--x" is stored and not looked at
      // again as an option.
      found.values[static_cast<std::size_t>(option - options.begin())] = args[++i];
    } else if (arg.starts_with("--") || found.positional) {
      return base::fail("argumento desconhecido: " + arg);
    } else {
      found.positional = arg;
    }
  }
  return found;
}

}  // namespace zentrio_cli
