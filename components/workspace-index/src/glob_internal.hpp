// Include and exclude globs of the workspace search: a comma-separated list of globs, each
// translated into an anchored, case-insensitive regular expression over relative paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regex/regex.hpp"

namespace workspace_index {

// One compiled glob.
struct CompiledGlob {
  regex::Regex regex;             // the glob's translation, anchored at both ends
  bool match_components = false;  // the glob has no "/": it is tried on single components
};

// The expression text that a glob translates to, or nothing when the glob is blank.
std::optional<std::string> glob_pattern(std::string_view glob);

// The compiled form of one glob; nothing when it is blank or its translation does not compile.
std::optional<CompiledGlob> glob_to_regex(std::string_view glob);

// The compiled globs of a comma-separated list; the globs that give nothing are dropped.
std::vector<CompiledGlob> compile_glob_list(std::string_view list);

// True when a glob of the list matches `path` (relative, "/" between components).
bool glob_set_matches(const std::vector<CompiledGlob>& globs, std::string_view path);

// The files that the include list (when not empty) matches and the exclude list does not, in
// their order, as pointers into `files`.
std::vector<const std::string*> filter_by_globs(const std::vector<std::string>& files,
                                                const std::vector<CompiledGlob>& include,
                                                const std::vector<CompiledGlob>& exclude);

}  // namespace workspace_index
