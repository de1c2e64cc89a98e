// The outline walks the comment-free tokens, remembering the last keyword seen; each declared
// name (a Function token) becomes an item whose kind comes from that keyword, and a "(" right
// after the name starts its parameter list, split at the commas that stand at bracket depth 0.
//
// A parameter list also ends before the next declared name. A name being declared never stands
// inside a real parameter list, so this only cuts a list whose "(" is never closed; without the
// cut every later declaration would repeat the whole rest of the source as its parameters,
// which grows with the square of the text.
#include <algorithm>

#include "advpl-syntax/statements.hpp"
#include "outline_internal.hpp"
#include "text_internal.hpp"

namespace advpl_syntax {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  size_t pos = text.find(from);
  if (pos == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  size_t last = 0;
  while (pos != std::string::npos) {
    out.append(text, last, pos - last);
    out.append(to);
    last = pos + from.size();
    pos = text.find(from, last);
  }
  out.append(text, last, std::string::npos);
  text = std::move(out);
}

std::vector<std::string> parameter_list(std::string_view src, const std::vector<Token>& tokens,
                                        size_t first) {
  std::vector<std::string> params;
  std::vector<std::string_view> parts;
  int depth = 0;
  for (size_t i = first; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == TokenKind::Function) break;  // an unclosed list ends at the next declaration
    std::string_view text = token_text(t, src);
    if (text.size() == 1) {
      char c = text[0];
      if (c == '(' || c == '[' || c == '{') {
        ++depth;
      } else if (c == ')') {
        if (depth == 0) {
          push_outline_param(parts, params);
          return params;
        }
        --depth;
      } else if (c == ']' || c == '}') {
        if (depth > 0) --depth;
      } else if (c == ',' && depth == 0) {
        push_outline_param(parts, params);
        continue;
      } else if (c == ';' && depth == 0) {
        continue;  // carries the declaration on to the next line
      }
    }
    parts.push_back(text);
  }
  push_outline_param(parts, params);
  return params;
}

}  // namespace

void push_outline_param(std::vector<std::string_view>& parts, std::vector<std::string>& params) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text.push_back(' ');
    text.append(parts[i]);
  }
  parts.clear();
  replace_all(text, " ( ", "(");
  replace_all(text, "( ", "(");
  replace_all(text, " )", ")");
  replace_all(text, " ,", ",");
  if (!text.empty()) params.push_back(std::move(text));
}

std::vector<OutlineItem> outline_items(std::string_view src, const std::vector<Token>& tokens) {
  std::vector<OutlineItem> items;
  for_each_declaration(src, tokens, [&](std::string_view kind, size_t i) {
    const Token& t = tokens[i];
    OutlineItem item;
    item.name = std::string(token_text(t, src));
    item.kind = kind;
    item.line = t.line;
    item.column = t.column;
    if (i + 1 < tokens.size() && token_text(tokens[i + 1], src) == "(") {
      item.params = parameter_list(src, tokens, i + 2);
    }
    items.push_back(std::move(item));
  });
  return items;
}

std::vector<OutlineItem> outline_tokens(std::string_view src, const std::vector<Token>& tokens) {
  bool has_comment = std::any_of(tokens.begin(), tokens.end(), [](const Token& t) {
    return t.kind == TokenKind::LineComment || t.kind == TokenKind::BlockComment;
  });
  if (has_comment) return outline_items(src, without_comments(tokens));
  return outline_items(src, tokens);
}

std::vector<OutlineItem> outline(std::string_view src, bool tlpp) {
  return outline_items(src, without_comments(tokenize(src, tlpp)));
}

}  // namespace advpl_syntax
