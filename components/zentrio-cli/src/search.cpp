// The workspace commands: search (text search over a folder's file list), symbols (a fresh
// symbol index, listed whole or ranked against a query, with its counts on standard error)
// and skills (the agent skills of a folder). Each prints once, after its engine has returned.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ai-agent/skills.hpp"
#include "cli.hpp"
#include "console/console.hpp"
#include "files/files.hpp"
#include "options.hpp"
#include "search.hpp"
#include "sources.hpp"
#include "unicode/unicode.hpp"
#include "workspace-index/search.hpp"
#include "workspace-index/symbols.hpp"

namespace zentrio_cli {
namespace {

constexpr std::size_t search_limit = 5000;
constexpr std::size_t query_limit = 50;

}  // namespace

std::string duration_text(std::chrono::nanoseconds elapsed) {
  const std::uint64_t ns = elapsed.count() < 0 ? 0 : static_cast<std::uint64_t>(elapsed.count());
  struct Unit {
    std::uint64_t size;
    int digits;  // decimal digits of the rest, in nanoseconds
    std::string_view name;
  };
  static constexpr Unit units[] = {
      {1'000'000'000, 9, "s"}, {1'000'000, 6, "ms"}, {1'000, 3, "\u00B5s"}, {1, 0, "ns"}};
  for (const auto& unit : units) {
    if (ns < unit.size && unit.size != 1) continue;
    std::string text = std::to_string(ns / unit.size);
    if (std::uint64_t rest = ns % unit.size; rest != 0) {
      std::string digits = std::to_string(rest);
      digits.insert(0, static_cast<std::size_t>(unit.digits) - digits.size(), '0');
      while (digits.back() == '0') digits.pop_back();
      text += '.';
      text += digits;
    }
    text += unit.name;
    return text;
  }
  return "0ns";
}

base::Status run_search(const Args& args) {
  if (args.size() < 2) {
    return base::fail(
        std::string("uso: search <pasta> <texto> [--regex] [--word] [--case] [--include g] [--exclude g]"));
  }
  const std::string& folder = args[0];
  workspace_index::SearchQuery query;
  query.text = args[1];
  const Options options(args);
  query.regex = options.flag("--regex");
  query.word = options.flag("--word");
  query.case_sensitive = options.flag("--case");
  query.include = options.value("--include").value_or("");
  query.exclude = options.value("--exclude").value_or("");

  // The files are searched as they are guessed ahead while git lists them; git's listing is
  // the list reported on.
  const auto root = files::native_path(folder);
  auto sources = collect_sources_staged(folder);
  std::optional<std::string> listing_failure;
  auto results = workspace_index::search_workspace_staged(
      root, [&](const NamePieces& take) { sources.ahead(take); },
      [&] {
        auto listed = sources.list();
        if (listed) return std::move(*listed);
        listing_failure = std::move(listed).error();
        return std::vector<std::string>();
      },
      query, search_limit);
  if (results && listing_failure) return base::fail(std::move(*listing_failure));
  if (!results) return base::fail(std::move(results).error());

  std::string out;
  for (const auto& file : results->files) {
    for (const auto& match : file.matches) {
      unicode::append_lossy_utf8(out, file.path);
      out += ':';
      out += std::to_string(match.line);
      out += ':';
      out += std::to_string(match.column);
      out += ": ";
      out += match.preview;
      out += '\n';
    }
  }
  out += std::to_string(results->total_matches) + " ocorrência(s) em " + std::to_string(results->files.size()) +
         " arquivo(s) de " + std::to_string(results->files_searched) + " lido(s)" +
         (results->truncated ? " (parou no limite)" : "") + "\n";
  console::out(out);
  // Matches may be missing from a file whose search stopped short: every match found is
  // printed all the same, but the command does not succeed.
  if (results->incomplete.empty()) return {};
  std::string warnings;
  for (const auto& file : results->incomplete) {
    warnings += "aviso: " + unicode::lossy_utf8(file.path) + ": busca incompleta (" + file.reason + ")\n";
  }
  console::err(warnings);
  return base::fail("busca incompleta em " + std::to_string(results->incomplete.size()) + " arquivo(s)");
}

base::Status run_symbols(const Args& args) {
  if (args.empty()) return base::fail(std::string("uso: symbols <pasta> [consulta]"));
  workspace_index::WorkspaceIndex index{files::native_path(args[0]), {}};
  const auto started = std::chrono::steady_clock::now();
  const auto names = collect_sources(args[0]);
  if (!names) return base::fail(names.error());
  const std::size_t changed = workspace_index::refresh_index(index, *names);
  const std::size_t total = workspace_index::total_symbols(index);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  console::err(std::to_string(changed) + " fonte(s) indexado(s), " + std::to_string(total) + " símbolo(s) em " +
               duration_text(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed)) + "\n");

  const auto symbols = args.size() == 1 ? workspace_index::all_symbols(index)
                                        : workspace_index::query_symbols(index, args[1], query_limit);
  std::string out;
  for (const auto* symbol : symbols) {
    unicode::append_lossy_utf8(out, symbol->path);
    out += ':';
    out += std::to_string(symbol->line);
    out += "  ";
    out += workspace_index::symbol_label(*symbol);
    out += '\n';
  }
  console::out(out);
  return {};
}

base::Status run_skills(const Args& args) {
  const std::string folder = args.empty() ? std::string("skills") : args[0];
  const auto skills = ai_agent::load_skills(files::native_path(folder), 0, 0);
  std::string out = std::to_string(skills.size()) + " skills em " + folder + "\n\n";
  for (const auto& skill : skills) out += "- " + skill.name + ": " + skill.description + "\n";
  console::out(out);
  return {};
}

}  // namespace zentrio_cli
