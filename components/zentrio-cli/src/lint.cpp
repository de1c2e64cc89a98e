// The lint command: lints one source, or every AdvPL/TLPP source of a folder, prints one line
// per finding and a summary line, and succeeds whatever it finds.
//
// A folder's sources are read and linted on every core (par_map); each source gives its finding
// lines and counts, which are printed afterwards in the order of the source list, so the output
// is the same as one source after another would give. Only plain files are read there: a named
// pipe, a device or a link to one is skipped like a file that cannot be read. The findings
// wait in memory until printed, so the sources go through in windows of a bounded total size.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "advpl-syntax/lint.hpp"
#include "cli.hpp"
#include "console/console.hpp"
#include "files/files.hpp"
#include "options.hpp"
#include "sources.hpp"
#include "unicode/unicode.hpp"
#include "workspace-index/par_map.hpp"

namespace zentrio_cli {

namespace {

// The largest source lint reads. Far above any real source, it keeps a huge (or sparse) file
// from taking all memory: linting needs many times a text's size, on every core at once.
constexpr std::uintmax_t max_lint_file_size = std::uintmax_t{16} << 20;
// The most bytes of sources whose findings wait together to be printed.
constexpr std::uintmax_t lint_window_bytes = std::uintmax_t{128} << 20;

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
    unicode::append_lossy_utf8(out, path);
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

// The single target is read as any command reads the file it is given: whatever the user names
// (a pipe included) is read to its end, within the named-file limit.
base::Result<SourceFindings> lint_single_source(const std::string& path, bool hints) {
  auto bytes = read_named_file(path);
  if (!bytes) return base::fail(std::move(bytes).error());
  return lint_source(path, std::move(*bytes), hints);
}

// Adds up the counts of the sources in list order and prints their finding lines, 64 KiB at a
// time, then the summary.
class Printer {
 public:
  void add(SourceFindings& found) {
    if (found.problem) ++with_problems_;
    errors_ += found.errors;
    warnings_ += found.warnings;
    hints_ += found.hints;
    out_ += found.lines;
    std::string().swap(found.lines);
    if (out_.size() >= 1 << 16) {
      console::out(out_);
      out_.clear();
    }
  }

  void finish(std::size_t sources) {
    out_ += std::to_string(sources) + " fonte(s), " + std::to_string(with_problems_) +
            " com problema: " + std::to_string(errors_) + " erro(s), " + std::to_string(warnings_) +
            " aviso(s), " + std::to_string(hints_) + " dica(s) (--hints mostra)\n";
    console::out(out_);
  }

 private:
  std::size_t with_problems_ = 0;
  std::size_t errors_ = 0;
  std::size_t warnings_ = 0;
  std::size_t hints_ = 0;
  std::string out_;
};

// The bytes lint will read of each source: 0 for what it skips unread.
std::vector<std::uintmax_t> source_sizes(const std::vector<std::string>& paths) {
  return workspace_index::par_map(paths, [](const std::string& path) -> std::uintmax_t {
    auto stamp = files::file_stamp(files::native_path(path));
    return stamp && stamp->size <= max_lint_file_size ? stamp->size : 0;
  });
}

}  // namespace

base::Status run_lint(const Args& args) {
  if (args.empty()) return base::fail(std::string("uso: lint <arquivo|pasta>"));
  const std::string& target = args[0];
  const bool hints = Options(args).flag("--hints");

  Printer printer;
  if (!files::is_folder(files::native_path(target))) {
    auto found = lint_single_source(target, hints);
    if (!found) return base::fail(std::move(found).error());
    printer.add(*found);
    printer.finish(1);
    return {};
  }

  auto names = collect_sources(target);
  if (!names) return base::fail(std::move(names).error());
  std::vector<std::string> paths = collect_lint_sources(std::move(*names), target);
  std::vector<std::uintmax_t> sizes = source_sizes(paths);
  std::size_t begin = 0;
  for (std::size_t end : window_ends(sizes, lint_window_bytes)) {
    // The largest sources go first, so that none of them starts last while the other threads
    // have nothing left to take; the findings come back to list order before printing.
    std::vector<std::size_t> order(end - begin);
    std::iota(order.begin(), order.end(), begin);
    std::stable_sort(order.begin(), order.end(),
                     [&sizes](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    std::vector<SourceFindings> linted = workspace_index::par_map(
        order, [&paths, hints](std::size_t i) { return lint_folder_source(paths[i], hints); });
    std::vector<SourceFindings> findings(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) findings[order[k] - begin] = std::move(linted[k]);
    for (SourceFindings& found : findings) printer.add(found);
    begin = end;
  }
  printer.finish(paths.size());
  return {};
}

}  // namespace zentrio_cli
