// The declaration walk shared by `outline` and the lint's duplicate check, and the tidying of
// one parameter text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "advpl-syntax/outline.hpp"
#include "text_internal.hpp"

namespace advpl_syntax {

// Calls `visit(kind, index)` for every declared name (a Function token) of the comment-free
// `tokens`, in text order; `kind` comes from the last keyword before the name: "class",
// "method", "function", or "declaration" for any other keyword or none.
template <class Visit>
void for_each_declaration(std::string_view src, const std::vector<Token>& tokens, Visit&& visit) {
  std::string_view kind = "declaration";
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == TokenKind::Keyword) {
      std::string_view text = token_text(t, src);
      if (equals_upper(text, "CLASS")) {
        kind = "class";
      } else if (equals_upper(text, "METHOD")) {
        kind = "method";
      } else if (equals_upper(text, "FUNCTION")) {
        kind = "function";
      } else {
        kind = "declaration";
      }
    } else if (t.kind == TokenKind::Function) {
      visit(kind, i);
      kind = "declaration";
    }
  }
}

// Joins the collected texts of one parameter, tidies the blanks around brackets and commas,
// appends the result to `params` unless it is empty, and empties `parts`.
void push_outline_param(std::vector<std::string_view>& parts, std::vector<std::string>& params);

// The outline over comment-free tokens of `src`.
std::vector<OutlineItem> outline_items(std::string_view src, const std::vector<Token>& tokens);

}  // namespace advpl_syntax
