// The outline command: one line per declaration of a source, "{line:>5}:{column} {label}
// {name}({params})".
#include <string>

#include "advpl-syntax/outline.hpp"
#include "cli.hpp"
#include "console/console.hpp"

namespace zentrio_cli {

namespace {

// The fallback word covers every kind other than these three, so a new kind still prints a line.
std::string_view outline_label(std::string_view kind) {
  if (kind == "class") return "classe";
  if (kind == "method") return "método";
  if (kind == "function") return "função";
  return "declaração";
}

}  // namespace

base::Status run_outline(const Args& args) {
  if (args.empty()) return base::fail(std::string("uso: outline <arquivo>"));
  auto source = read_source_text(args[0]);
  if (!source) return base::fail(std::move(source).error());
  // The path alone, not the text, decides whether the source is parsed as TLPP.
  std::vector<advpl_syntax::OutlineItem> items =
      advpl_syntax::outline(source->text, is_tlpp_path(args[0]));
  // A source without declarations is a success with a notice, not an error.
  if (items.empty()) {
    console::out("(nenhuma declaração encontrada)\n");
    return {};
  }
  std::string out;
  for (const advpl_syntax::OutlineItem& item : items) {
    std::string line = std::to_string(item.line);
    if (line.size() < 5) out.append(5 - line.size(), ' ');
    out += line;
    out += ':';
    out += std::to_string(item.column);
    out += ' ';
    out += outline_label(item.kind);
    out += ' ';
    out += item.name;
    out += '(';
    for (size_t i = 0; i < item.params.size(); ++i) {
      if (i > 0) out += ", ";
      out += item.params[i];
    }
    out += ")\n";
    // The shift binds tighter than the comparison, so output is handed on whenever 65536 bytes
    // have gathered. This bounds the buffer on a large source, and the call after the loop prints
    // what is left.
    if (out.size() >= 1 << 16) {
      console::out(out);
      out.clear();
    }
  }
  console::out(out);
  return {};
}

}  // namespace zentrio_cli
