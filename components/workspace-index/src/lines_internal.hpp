// Line splitting shared by the ProtheusDoc reader and the symbol index.
#pragma once

#include <string_view>
#include <vector>

namespace workspace_index {

// The lines of `text` split at LF, a CR right before the LF belonging to the break; a final LF
// starts no further empty line. The views point into `text`.
inline std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t lf = text.find('\n', begin);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(begin, end - begin);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    begin = lf + 1;
  }
  return lines;
}

}  // namespace workspace_index
