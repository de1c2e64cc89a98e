// The lint command: lints one source, or every AdvPL/TLPP source of a folder, prints one line
// per finding and a summary line, and succeeds whatever it finds.
//
// A folder's sources are read and linted on every core (par_map); each source gives its finding
// lines and counts, which are printed afterwards in the order of the source list, so the output
// is the same as one source after another would give. Only plain files are read there: a named
// pipe, a device or a link to one is skipped like a file that cannot be read.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "advpl-syntax/lint.hpp"
#include "cli.hpp"
#include "console/console.hpp"
#include "files/files.hpp"
#include "sources.hpp"
#include "workspace-index/par_map.hpp"

namespace zentrio_cli {

namespace {

// The largest source lint reads; far above any real one, it keeps a huge (or sparse) file from
// taking all memory.
constexpr std::uintmax_t max_lint_file_size = std::uintmax_t{64} << 20;

// What linting one source gives: its finding lines, ready to print, and its counts.
struct SourceFindings {
  std::string lines;
  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t hints = 0;
  bool problem = false;
};

SourceFindings lint_source(const std::string& path, std::string bytes, bool hints) {
  advpl_syntax::DecodedSource source = advpl_syntax::decode_source(std::move(bytes));
  advpl_syntax::LintReport report = advpl_syntax::lint(source.text, is_tlpp_path(path));
  SourceFindings found;
  for (const advpl_syntax::Diagnostic& d : report.diagnostics) {
    switch (d.severity) {
      case advpl_syntax::Severity::Error: ++found.errors; found.problem = true; break;
      case advpl_syntax::Severity::Warning: ++found.warnings; found.problem = true; break;
      case advpl_syntax::Severity::Hint: ++found.hints; break;
    }
    if (d.severity == advpl_syntax::Severity::Hint && !hints) continue;
    std::string& out = found.lines;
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
  return found;
}

// Nothing for a file that is not plain, is larger than the limit or cannot be read.
SourceFindings lint_folder_source(const std::string& path, bool hints) {
  auto bytes = files::read_plain_file(files::native_path(path), max_lint_file_size, files::Links::Follow);
  if (!bytes) return {};
  return lint_source(path, std::move(*bytes), hints);
}

// The single target is read as any command reads its file, but a pipe, a device or a huge file
// fails at once instead of blocking or filling memory.
base::Result<SourceFindings> lint_single_source(const std::string& path, bool hints) {
  std::error_code ec;
  std::filesystem::path native = files::native_path(path);
  std::filesystem::file_status status = std::filesystem::status(native, ec);
  if (!ec && status.type() != std::filesystem::file_type::regular) {
    return base::fail(path_error_text(path, "não é um arquivo comum"));
  }
  if (!ec) {
    std::uintmax_t size = std::filesystem::file_size(native, ec);
    if (!ec && size > max_lint_file_size) {
      return base::fail(path_error_text(
          path, "arquivo com mais de " + std::to_string(max_lint_file_size >> 20) + " MiB"));
    }
  }
  auto bytes = files::read_file(path);
  if (!bytes) return base::fail(source_io_error_text(path, bytes.error().code));
  return lint_source(path, std::move(*bytes), hints);
}

}  // namespace

base::Status run_lint(const Args& args) {
  if (args.empty()) return base::fail(std::string("uso: lint <arquivo|pasta>"));
  const std::string& target = args[0];
  bool hints = false;
  for (const std::string& arg : args) hints = hints || arg == "--hints";

  std::error_code ec;
  std::vector<SourceFindings> findings;
  std::size_t sources = 1;
  if (std::filesystem::is_directory(files::native_path(target), ec)) {
    std::vector<std::string> paths = collect_lint_sources(collect_sources(target), target);
    sources = paths.size();
    findings = workspace_index::par_map(
        paths, [hints](const std::string& path) { return lint_folder_source(path, hints); });
  } else {
    auto found = lint_single_source(target, hints);
    if (!found) return base::fail(std::move(found).error());
    findings.push_back(std::move(found).value());
  }

  std::size_t with_problems = 0, errors = 0, warnings = 0, total_hints = 0;
  std::string out;
  for (SourceFindings& found : findings) {
    if (found.problem) ++with_problems;
    errors += found.errors;
    warnings += found.warnings;
    total_hints += found.hints;
    out += found.lines;
    std::string().swap(found.lines);
    if (out.size() >= 1 << 16) {
      console::out(out);
      out.clear();
    }
  }
  out += std::to_string(sources) + " fonte(s), " + std::to_string(with_problems) +
         " com problema: " + std::to_string(errors) + " erro(s), " + std::to_string(warnings) +
         " aviso(s), " + std::to_string(total_hints) + " dica(s) (--hints mostra)\n";
  console::out(out);
  return {};
}

}  // namespace zentrio_cli
