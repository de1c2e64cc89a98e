// The file list of a folder outside git: every file below it, hidden names, links and the
// dependency and cache folders left out.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace workspace_index {

// The paths of the files below `root`, relative to it with "/" between components, sorted in
// byte order and cut to the first `limit`. Whatever cannot be read is left out; a missing or
// unreadable root gives an empty list.
std::vector<std::string> walk_folder_files(const std::filesystem::path& root, std::size_t limit);

}  // namespace workspace_index
