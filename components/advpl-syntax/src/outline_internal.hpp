// The outline walk shared by `outline` and the lint's duplicate check.
#pragma once

#include <vector>

#include "advpl-syntax/outline.hpp"

namespace advpl_syntax {

// The outline over comment-free tokens of `src`; without `with_params` every item's params
// stay empty (the lint needs only names and places).
std::vector<OutlineItem> outline_items(std::string_view src, const std::vector<Token>& tokens,
                                       bool with_params);

}  // namespace advpl_syntax
