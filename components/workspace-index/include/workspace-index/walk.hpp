// The file list of a folder outside git: every file below it, hidden names, links and the
// dependency and cache folders left out.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace workspace_index {

// The paths of the files below `root`, relative to it with "/" between components, sorted in
// byte order and cut to the first `limit`; each holds the bytes of the names on POSIX, UTF-8
// or not (print it through lossy_utf8), and UTF-8 on Windows. Whatever cannot be read is left out; a missing or
// unreadable root gives an empty list.
std::vector<std::string> walk_folder_files(const std::filesystem::path& root, std::size_t limit);

// Takes the names of a list piece by piece, in the list's order.
using NamePieces = std::function<void(std::vector<std::string>&&)>;

// The names of walk_folder_files handed to `take` in pieces while the walk goes on, so that
// the caller can start on the first folders before the last are listed: the same names in
// the same byte order, at most `limit` of them. Only where Windows names with an unpaired
// surrogate turn into the same text in two folders do they come out of byte order (and the cut is then
// taken in the order they come).
void walk_folder_files_in_pieces(const std::filesystem::path& root, std::size_t limit, const NamePieces& take);

}  // namespace workspace_index
