// The lint command: lints one source, or every AdvPL/TLPP source of a folder, prints one line
// per finding and a summary line, and succeeds whatever it finds.
#include <filesystem>
#include <string>

#include "advpl-syntax/lint.hpp"
#include "cli.hpp"
#include "console/console.hpp"
#include "files/files.hpp"
#include "sources.hpp"

namespace zentrio_cli {

namespace {

struct Counters {
  size_t sources = 0;
  size_t with_problems = 0;
  size_t errors = 0;
  size_t warnings = 0;
  size_t hints = 0;
};

void append_findings(const std::string& path, const advpl_syntax::LintReport& report, bool hints,
                     Counters& counters, std::string& out) {
  bool problem = false;
  for (const advpl_syntax::Diagnostic& d : report.diagnostics) {
    switch (d.severity) {
      case advpl_syntax::Severity::Error: ++counters.errors; problem = true; break;
      case advpl_syntax::Severity::Warning: ++counters.warnings; problem = true; break;
      case advpl_syntax::Severity::Hint: ++counters.hints; break;
    }
    if (d.severity == advpl_syntax::Severity::Hint && !hints) continue;
    out += path;
    out += ':';
    out += std::to_string(d.line);
    out += ':';
    out += std::to_string(d.column);
    out += ": ";
    out += advpl_syntax::severity_label(d.severity);
    out += ": ";
    out += d.message;
    out += '\n';
  }
  if (problem) ++counters.with_problems;
}

}  // namespace

base::Status run_lint(const Args& args) {
  if (args.empty()) return base::fail(std::string("uso: lint <arquivo|pasta>"));
  const std::string& target = args[0];
  bool hints = false;
  for (const std::string& arg : args) hints = hints || arg == "--hints";

  std::error_code ec;
  bool folder = std::filesystem::is_directory(files::native_path(target), ec);
  std::vector<std::string> sources;
  if (folder) {
    sources = collect_lint_sources(collect_sources(target), target);
  } else {
    sources.push_back(target);
  }

  Counters counters;
  counters.sources = sources.size();
  std::string out;
  for (const std::string& path : sources) {
    auto source = read_source_text(path);
    if (!source) {
      // A single file that cannot be read is a failure; inside a folder such a name (a tracked
      // file deleted from the work tree, say) is skipped and still counted.
      if (!folder) return base::fail(std::move(source).error());
      continue;
    }
    advpl_syntax::LintReport report = advpl_syntax::lint(source->text, is_tlpp_path(path));
    append_findings(path, report, hints, counters, out);
    if (out.size() >= 1 << 16) {
      console::out(out);
      out.clear();
    }
  }
  out += std::to_string(counters.sources) + " fonte(s), " +
         std::to_string(counters.with_problems) + " com problema: " +
         std::to_string(counters.errors) + " erro(s), " + std::to_string(counters.warnings) +
         " aviso(s), " + std::to_string(counters.hints) + " dica(s) (--hints mostra)\n";
  console::out(out);
  return {};
}

}  // namespace zentrio_cli
