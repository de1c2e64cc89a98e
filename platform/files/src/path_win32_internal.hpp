// The long form of a Windows path, which the system takes at any length.
#pragma once

#include <filesystem>
#include <string>

namespace files {

// `path` made absolute (against the current folder, a drive's own current folder for "Z:" or
// "Z:a") and put in the form that bypasses the MAX_PATH limit: "\\?\C:\..." or
// "\\?\UNC\server\share\..."; a device path ("\\.\") or one in long form already stays as
// it is. Empty when the path cannot be made absolute.
std::wstring long_form(const std::filesystem::path& path);

// The path to hand to the system: as it is while it is short, in its long form once it comes
// near MAX_PATH (or when it cannot be made absolute, as it is).
std::wstring system_path(const std::filesystem::path& path);

}  // namespace files
