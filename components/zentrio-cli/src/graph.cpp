// The `graph` and `prs` commands: the commit graph of a repository drawn as text lanes, and
// the forge addresses of its `origin` remote. The remote URL is only ever shown in its display
// form, so a password or token in it never reaches the output or an error text.
#include <cstddef>
#include <string>
#include <string_view>

#include "cli.hpp"
#include "console/console.hpp"
#include "files/files.hpp"
#include "git-graph/forge.hpp"
#include "git-graph/git.hpp"
#include "git-graph/graph.hpp"

namespace zentrio_cli {
namespace {

constexpr std::size_t default_limit = 20;

// An optional "+" and decimal digits that fit a size; anything else is the default.
std::size_t parse_limit(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return default_limit;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return default_limit;
    auto digit = static_cast<std::size_t>(c - '0');
    if (value > (SIZE_MAX - digit) / 10) return default_limit;
    value = value * 10 + digit;
  }
  return value;
}

// The first seven characters of the hash (all of it when shorter).
std::string_view short_hash(std::string_view hash) {
  std::size_t pos = 0;
  for (int chars = 0; chars < 7 && pos < hash.size(); ++chars) {
    ++pos;
    while (pos < hash.size() && (static_cast<unsigned char>(hash[pos]) & 0xC0) == 0x80) ++pos;
  }
  return hash.substr(0, pos);
}

}  // namespace

base::Status run_graph(const Args& args) {
  if (args.empty()) return base::fail(std::string("uso: graph <repo> [limite]"));
  std::size_t limit = args.size() > 1 ? parse_limit(args[1]) : default_limit;

  auto root = git_graph::git_toplevel(files::native_path(args[0]));
  if (!root) return base::fail(root.error().to_string());
  auto commits = git_graph::log_commits(*root, limit);
  if (!commits) return base::fail(commits.error().to_string());
  git_graph::GraphLayout layout = git_graph::layout_commit_graph(*commits);

  // One mark per lane, rebuilt per row from the row's own lanes only.
  enum Cell : unsigned char { Empty, Line, Own };
  std::vector<Cell> cells(layout.width, Empty);
  std::string text;
  constexpr std::size_t chunk = 1 << 16;
  for (std::size_t i = 0; i < commits->size(); ++i) {
    const git_graph::Commit& commit = (*commits)[i];
    const git_graph::GraphRow& row = layout.rows[i];
    for (std::size_t lane : row.passing) cells[lane] = Line;
    for (std::size_t lane : row.converging) cells[lane] = Line;
    cells[row.column] = Own;
    for (Cell& cell : cells) {
      text += cell == Own ? "\u25CF" : cell == Line ? "\u2502" : " ";
      cell = Empty;
    }
    text += ' ';
    text += short_hash(commit.hash);
    text += ' ';
    text += commit.subject;
    if (!commit.refs.empty()) {
      text += " [";
      for (std::size_t r = 0; r < commit.refs.size(); ++r) {
        if (r > 0) text += ", ";
        text += commit.refs[r];
      }
      text += ']';
    }
    text += '\n';
    if (text.size() >= chunk) {
      console::out(text);
      text.clear();
    }
  }
  console::out(text);

  auto branch = git_graph::current_branch(*root);
  if (!branch) return base::fail(branch.error().to_string());
  console::out("\nbranch: " + *branch + " | commits: " + std::to_string(commits->size()) +
               " | faixas: " + std::to_string(layout.width) + "\n");
  return {};
}

base::Status run_prs(const Args& args) {
  if (args.empty()) return base::fail(std::string("uso: prs <repo>"));
  auto root = git_graph::git_toplevel(files::native_path(args[0]));
  if (!root) return base::fail(root.error().to_string());

  auto url = git_graph::remote_origin_url(*root);
  if (!url) return base::fail(std::string("repositório sem remoto 'origin'"));
  std::string shown = git_graph::remote_display_form(*url);
  auto remote = git_graph::parse_forge_remote(*url);
  if (!remote) return base::fail("remoto não reconhecido: " + shown);

  git_graph::ForgeApi api{*remote, std::nullopt};
  console::out("remoto:   " + shown + "\n");
  console::out("forja:    " + std::string(git_graph::forge_kind_name(remote->kind)) + "\n");
  console::out("slug:     " + git_graph::forge_slug(*remote) + "\n");
  console::out("lista:    " + git_graph::forge_list_request(api).url + "\n");

  auto head = git_graph::current_branch(*root);
  if (!head) return base::fail(head.error().to_string());
  std::string base = git_graph::default_branch(*root);
  console::out("comparar: " + git_graph::forge_compare_url(api, base, *head) + "\n");
  return {};
}

}  // namespace zentrio_cli
