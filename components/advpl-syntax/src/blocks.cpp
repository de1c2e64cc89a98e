// Block pairing: one walk over the statements with a stack of open blocks. Each statement is
// matched by its first three upper-cased words: embedded SQL and directives are skipped,
// routine starts report and discard every block still open, closing words pop the nearest
// block they may close, and opening words push a block. Beside the stack a count of open blocks
// per kind answers "is any block this word may close open?" at once, so that the stack is only
// walked down to a block that is really there: every statement costs constant time, amortized
// over the pushes.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "advpl-syntax/lint.hpp"
#include "blocks_internal.hpp"
#include "text_internal.hpp"

namespace advpl_syntax {

namespace {

constexpr std::array<std::string_view, 9> closing_list{
    "ENDIF",    "ENDDO",       "ENDCASE",      "ENDCLASS",   "ENDTRY",
    "ENDSEQUENCE", "ENDWHILE", "ENDINTERFACE", "ENDPROPERTY"};
constexpr std::array<std::string_view, 2> second_list{"SEQUENCE", "TRANSACTION"};

using KindMask = unsigned;

constexpr KindMask bit(BlockKind kind) { return 1u << static_cast<unsigned>(kind); }

constexpr KindMask end_mask = bit(BlockKind::If) | bit(BlockKind::While) | bit(BlockKind::For) |
                              bit(BlockKind::DoCase) | bit(BlockKind::BeginSequence) |
                              bit(BlockKind::Try);

// The kinds a closing statement may close; 0 when it is not a closing word.
KindMask closable_kinds(std::string_view c, std::optional<std::string_view> s) {
  if (c == "END") {
    if (!s) return end_mask;
    static constexpr std::array<std::string_view, 7> seconds{"IF",   "DO",    "TRY",     "FOR",
                                                             "CASE", "WHILE", "SEQUENCE"};
    if (std::find(seconds.begin(), seconds.end(), *s) != seconds.end()) return end_mask;
    if (*s == "CLASS") return bit(BlockKind::Class);
    return 0;
  }
  if (c == "ENDIF") return bit(BlockKind::If);
  if (c == "ENDDO" || c == "ENDWHILE") return bit(BlockKind::While);
  if (c == "NEXT") return bit(BlockKind::For);
  if (c == "ENDCASE") return bit(BlockKind::DoCase);
  if (c == "ENDSEQUENCE") return bit(BlockKind::BeginSequence);
  if (c == "ENDTRY") return bit(BlockKind::Try);
  if (c == "ENDCLASS") return bit(BlockKind::Class);
  if (c == "ENDINTERFACE") return bit(BlockKind::Interface);
  if (c == "ENDPROPERTY") return bit(BlockKind::Property);
  return 0;
}

// An IF whose "(" after it is closed by the statement's last token with a comma directly
// inside is an expression, not a block.
bool is_inline_if(std::span<const Token> tokens, std::string_view src) {
  if (tokens.size() < 3 || token_text(tokens[1], src) != "(") return false;
  int depth = 1;
  bool comma = false;
  for (size_t i = 2; i < tokens.size(); ++i) {
    std::string_view text = token_text(tokens[i], src);
    if (text.size() != 1) continue;
    char c = text[0];
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) return comma && i + 1 == tokens.size();
    } else if (c == ',' && depth == 1) {
      comma = true;
    }
  }
  return false;
}

}  // namespace

BlockPairing::BlockPairing(std::string_view src, LintReport& report) : src_(src), report_(report) {}

void BlockPairing::error_at(std::string message, std::uint32_t line, std::uint32_t column,
                            std::uint32_t end_column) {
  report_.diagnostics.push_back(
      Diagnostic{std::move(message), line, column, line, end_column, Severity::Error});
}

void BlockPairing::report_open(const OpenBlock& block) {
  std::string message(opener_name(block.kind));
  message += " aberto aqui não foi fechado (falta ";
  message += closer_name(block.kind);
  message += ").";
  error_at(std::move(message), block.line, block.column, block.end_column);
}

static_assert(static_cast<unsigned>(BlockKind::Property) == 8, "one count per block kind");

void BlockPairing::push(const OpenBlock& block) {
  stack_.push_back(block);
  ++open_by_kind_[static_cast<unsigned>(block.kind)];
}

OpenBlock BlockPairing::pop() {
  OpenBlock block = stack_.back();
  stack_.pop_back();
  --open_by_kind_[static_cast<unsigned>(block.kind)];
  return block;
}

void BlockPairing::pop_all() {
  while (!stack_.empty()) report_open(pop());
}

bool BlockPairing::any_open(unsigned mask) const {
  for (unsigned kind = 0; kind < open_by_kind_.size(); ++kind) {
    if ((mask & (1u << kind)) != 0 && open_by_kind_[kind] != 0) return true;
  }
  return false;
}

void BlockPairing::statement(std::span<const Token> tokens, const WordKeys& words) {
  const Token& first = tokens.front();
  // The second word is read only where a rule needs it (see WordKeys).
  std::optional<std::string_view> w1 = words[0];
  std::uint32_t first_line = first.line;
  std::uint32_t statement_last = tokens.back().line;

  if (w1 == "ENDSQL" || (w1 == "END" && words[1] == "SQL")) {
    in_sql_ = false;
    last_line_ = statement_last;
    return;
  }
  if (w1 == "BEGINSQL" || (w1 == "BEGIN" && words[1] == "SQL")) {
    in_sql_ = true;
    return;
  }
  if (in_sql_ || first.kind == TokenKind::Directive) return;

  bool starts_routine = w1 == "FUNCTION" || w1 == "PROCEDURE" ||
                        (w1 == "METHOD" && (stack_.empty() || stack_.back().kind != BlockKind::Class)) ||
                        ((w1 == "STATIC" || w1 == "USER" || w1 == "MAIN" || w1 == "PROTECTED") &&
                         (words[1] == "FUNCTION" || words[1] == "PROCEDURE" || words[1] == "METHOD"));
  if (starts_routine) {
    pop_all();
    if (routine_ && *routine_ < last_line_) {
      report_.folds.push_back(FoldRegion{"function", *routine_, last_line_});
    }
    routine_ = first_line;
  } else if (w1 == "ENDFUNCTION" || w1 == "ENDFUNC") {
    if (routine_ && *routine_ < first_line) {
      report_.folds.push_back(FoldRegion{"function", *routine_, first_line});
    }
    routine_.reset();
  } else {
    // Every closing word begins "END", so no other word can be an abbreviation of one.
    std::string_view c =
        w1->starts_with("END") ? expand_abbreviation(*w1, closing_words()).value_or(*w1) : *w1;
    if (!handle_closing(tokens, words, c)) {
      if (c == "ELSE" || c == "ELSEIF") {
        if (!any_open(bit(BlockKind::If))) {
          std::string_view text = token_text(first, src_);
          error_at(std::string(text) + " fora de If.", first_line, first.column,
                   first.column + char_count(text));
        }
      }
      handle_opening(tokens, words);
    }
  }
  last_line_ = statement_last;
}

bool BlockPairing::handle_closing(std::span<const Token> tokens, const WordKeys& words,
                                  std::string_view c) {
  // Every closing word is NEXT or begins "END": most statements are done with here.
  if (!c.starts_with("END") && c != "NEXT") return false;
  KindMask mask = closable_kinds(c, std::nullopt);
  if (mask == 0) return false;
  if (c == "END") {
    // Only END looks at the word after it.
    std::optional<std::string_view> second = words[1];
    if (second == "-") second = words[2];
    if (second && second->size() >= 4) {
      if (auto expanded = expand_abbreviation(*second, second_words())) second = expanded;
    }
    mask = closable_kinds(c, second);
    if (mask == 0) return false;
  }

  const Token& first = tokens.front();
  std::string_view text = token_text(first, src_);
  std::uint32_t end_column = first.column + char_count(text);
  if (any_open(mask)) {
    // Every entry passed on the way down is popped, so the walk costs no more than the pushes.
    while ((mask & bit(stack_.back().kind)) == 0) report_open(pop());
    OpenBlock block = pop();
    if (block.line < first.line) {
      report_.folds.push_back(FoldRegion{"block", block.line, first.line - 1});
    }
  } else if (stack_.empty()) {
    error_at(std::string(text) + " sem bloco aberto.", first.line, first.column, end_column);
  } else {
    const OpenBlock& top = stack_.back();
    std::string message(text);
    message += " não fecha nenhum bloco aberto (o último aberto é ";
    message += opener_name(top.kind);
    message += " na linha ";
    message += std::to_string(top.line);
    message += ", que pede ";
    message += closer_name(top.kind);
    message += ").";
    error_at(std::move(message), first.line, first.column, end_column);
  }
  return true;
}

void BlockPairing::handle_opening(std::span<const Token> tokens, const WordKeys& words) {
  // The second word is read only where a rule needs it (see WordKeys).
  std::optional<std::string_view> w1 = words[0];
  std::optional<BlockKind> kind;
  if (w1 == "IF") {
    if (!is_inline_if(tokens, src_)) kind = BlockKind::If;
  } else if (w1 == "DO") {
    std::optional<std::string_view> second = words[1];
    if (second == "WHILE") kind = BlockKind::While;
    if (second == "CASE") kind = BlockKind::DoCase;
  } else if (w1 == "WHILE") {
    kind = BlockKind::While;
  } else if (w1 == "FOR") {
    kind = BlockKind::For;
  } else if (w1 == "TRY") {
    kind = BlockKind::Try;
  } else if (w1 == "BEGIN") {
    std::optional<std::string_view> second = words[1];
    if (second && second->size() >= 4 && std::string_view("SEQUENCE").starts_with(*second)) {
      kind = BlockKind::BeginSequence;
    }
  } else if (w1 == "CLASS") {
    kind = BlockKind::Class;
  } else if (w1 == "USER" || w1 == "STATIC") {
    if (words[1] == "CLASS") kind = BlockKind::Class;
  } else if (w1 == "INTERFACE") {
    kind = BlockKind::Interface;
  } else if (w1 == "PROPERTY") {
    kind = BlockKind::Property;
  }
  if (!kind) return;
  const Token& first = tokens.front();
  std::uint32_t column = first.column;
  push(OpenBlock{first.line, column, column + char_count(token_text(first, src_)), *kind});
}

void BlockPairing::finish(std::uint32_t line_count) {
  pop_all();
  if (routine_) {
    std::uint32_t end = std::min(last_line_, line_count);
    if (*routine_ < end) report_.folds.push_back(FoldRegion{"function", *routine_, end});
  }
}


std::string_view opener_name(BlockKind kind) {
  switch (kind) {
    case BlockKind::If: return "If";
    case BlockKind::While: return "While";
    case BlockKind::For: return "For";
    case BlockKind::DoCase: return "Do Case";
    case BlockKind::BeginSequence: return "Begin Sequence";
    case BlockKind::Try: return "Try";
    case BlockKind::Class: return "Class";
    case BlockKind::Interface: return "Interface";
    case BlockKind::Property: return "Property";
  }
  return "";
}

std::string_view closer_name(BlockKind kind) {
  switch (kind) {
    case BlockKind::If: return "EndIf";
    case BlockKind::While: return "EndDo";
    case BlockKind::For: return "Next";
    case BlockKind::DoCase: return "EndCase";
    case BlockKind::BeginSequence: return "End Sequence";
    case BlockKind::Try: return "EndTry";
    case BlockKind::Class: return "EndClass";
    case BlockKind::Interface: return "EndInterface";
    case BlockKind::Property: return "EndProperty";
  }
  return "";
}

std::span<const std::string_view> closing_words() { return closing_list; }
std::span<const std::string_view> second_words() { return second_list; }

std::optional<std::string_view> expand_abbreviation(std::string_view word,
                                                    std::span<const std::string_view> list) {
  if (word.size() < 4) return std::nullopt;
  for (std::string_view candidate : list) {
    // The first byte rules out almost every word before the comparison.
    if (candidate[0] == word[0] && candidate.starts_with(word)) return candidate;
  }
  return std::nullopt;
}

void pair_blocks(std::string_view src, const std::vector<Statement>& statements,
                 std::uint32_t line_count, LintReport& report) {
  BlockPairing pairing(src, report);
  WordKeys words;
  for (const Statement& s : statements) {
    words.set(s.words);
    pairing.statement(s.tokens, words);
  }
  pairing.finish(line_count);
}

}  // namespace advpl_syntax
