// How the commands read the options among their arguments, in one place. Most commands are
// lenient: a flag counts wherever it stands, positional slots included; an option with a value
// takes the argument after its first occurrence, whatever that argument is; an option in last
// place counts as absent. update-manifest is strict: it reads its arguments left to right, a
// later occurrence replaces an earlier value, and an option without its value, an unknown
// option or a second positional argument is an error.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "cli.hpp"

namespace zentrio_cli {

// The options of a lenient command, among its arguments from `first` on: the words before
// `first` (a sub-command word, say) are never options.
class Options {
 public:
  explicit Options(const Args& args, std::size_t first = 0);

  // True when any of the arguments equals `flag`.
  bool flag(std::string_view flag) const;
  // The argument after the first occurrence of `option`; none when the option is absent or
  // is the last argument.
  std::optional<std::string> value(std::string_view option) const;

 private:
  std::span<const std::string> args_;
};

// What a strict scan found: the one positional argument and the value of each option.
struct StrictArgs {
  std::optional<std::string> positional;
  std::vector<std::optional<std::string>> values;  // one per option, in the order given

  // The value of `options[index]`, none when it was not given.
  const std::optional<std::string>& value(std::size_t index) const { return values[index]; }
};

// Reads `args` left to right. Each word of `options` takes the next argument as its value,
// whatever it is, and a later occurrence replaces the value. Fails with "{} pede um valor"
// for an option in last place, and with "argumento desconhecido: {}" for any other argument
// that begins with "--" and for a second positional argument.
base::Result<StrictArgs> scan_strict(const Args& args, std::span<const std::string_view> options);

}  // namespace zentrio_cli
