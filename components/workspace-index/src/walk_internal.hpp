// How the folder walk turns the paths it finds into text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace workspace_index {

// The components of a relative path as the walk names them (their bytes on POSIX).
std::vector<std::string> path_components_text(const std::filesystem::path& relative);

}  // namespace workspace_index
