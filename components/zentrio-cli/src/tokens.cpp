// zentrio tokens <arquivo>: the lexer's tokens of one source as an indented JSON array of
// {kind, text, line, column} objects.
//
// The array is laid out here, in the writer's two-space form, with the JSON layer's string
// escapes, and handed to the console in chunks: a 4 MiB source gives some 60 MiB of JSON,
// which a tree of values would hold several times over.
#include <charconv>
#include <string>

#include "advpl-syntax/lexer.hpp"
#include "cli.hpp"
#include "console/console.hpp"
#include "json/json.hpp"

namespace zentrio_cli {
namespace {

constexpr std::size_t chunk_size = 1 << 16;
// A token text longer than this (a long comment) does not keep its escape buffer.
constexpr std::size_t long_text = 1 << 10;

void append_number(std::string& out, std::uint32_t n) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

}  // namespace

base::Status run_tokens(const Args& args) {
  if (args.empty()) return base::fail(std::string("uso: tokens <arquivo>"));
  const std::string& path = args.front();
  auto source = read_source_text(path);
  if (!source) return base::fail(source.error());
  const std::string& text = source->text;

  std::vector<advpl_syntax::Token> tokens = advpl_syntax::tokenize(text, is_tlpp_path(path));
  if (tokens.empty()) {
    console::out("[]\n");
    return {};
  }
  std::string out;
  out.reserve(chunk_size + 256);
  std::string escaped;
  out += '[';
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const advpl_syntax::Token& token = tokens[i];
    out += i == 0 ? "\n  {\n    \"kind\": \"" : ",\n  {\n    \"kind\": \"";
    out += advpl_syntax::token_kind_name(token.kind);
    out += "\",\n    \"text\": ";
    // The text is escaped into a small buffer of its own and then appended: the writer may
    // fill all the spare room of the buffer it is given, which for the output chunk would
    // cost its whole size on every token.
    escaped.clear();
    json::write_string(escaped, advpl_syntax::token_text(token, text));
    out += escaped;
    if (escaped.capacity() > long_text) std::string().swap(escaped);
    out += ",\n    \"line\": ";
    append_number(out, token.line);
    out += ",\n    \"column\": ";
    append_number(out, token.column);
    out += "\n  }";
    if (out.size() >= chunk_size) {
      console::out(out);
      out.clear();
    }
  }
  out += "\n]\n";
  console::out(out);
  return {};
}

}  // namespace zentrio_cli
