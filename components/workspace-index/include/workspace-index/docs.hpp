// ProtheusDoc blocks: the content of a "/*/{Protheus.doc} Name" block comment that documents
// a function, class or method.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace workspace_index {

// The content of one ProtheusDoc block.
struct DocComment {
  std::string description;             // the trimmed description lines joined with one blank
  std::vector<std::string> params;     // the values of the @param lines, in order
  std::optional<std::string> returns;  // the value of the last @return or @returns line

  bool operator==(const DocComment&) const = default;
};

}  // namespace workspace_index
