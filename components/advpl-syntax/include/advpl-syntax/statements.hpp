// Line-based statements of a source, grouped from its comment-free tokens, and the set of
// lines covered by preprocessor directives.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "advpl-syntax/lexer.hpp"

namespace advpl_syntax {

// One statement. `tokens` views the caller's token list, which must outlive the statement.
struct Statement {
  std::span<const Token> tokens;   // never empty; a line-end ";" that carried it on stays in
  std::vector<std::string> words;  // statement_words of the first three tokens
};

// The tokens without their LineComment and BlockComment tokens, in the same order.
std::vector<Token> without_comments(std::vector<Token> tokens);

// Groups comment-free `tokens` of `src` into statements, in text order; infallible.
std::vector<Statement> group_statements(std::string_view src, const std::vector<Token>& tokens);

// The texts of the first three tokens, ASCII upper-cased for keywords, types, identifiers and
// declared names, as written for every other kind.
std::vector<std::string> statement_words(std::span<const Token> tokens, std::string_view src);

// The line numbers covered by statements that begin with a directive, lexing `src` with the
// TLPP flag; empty when there is no directive.
std::unordered_set<std::uint32_t> directive_lines(std::string_view src, bool tlpp);

// The same over statements already grouped.
std::unordered_set<std::uint32_t> directive_lines_of(const std::vector<Statement>& statements);

}  // namespace advpl_syntax
