// The program's entry: takes the first argument as the command word, runs its handler and
// turns the outcome into the exit status (0 or 1).
#include <new>
#include <string>
#include <string_view>

#include "cli.hpp"
#include "console/console.hpp"

namespace zentrio_cli {
namespace {

// Kept by hand apart from the `commands` table: a new command needs a line here and an entry
// there, since nothing derives one from the other.
constexpr std::string_view usage =
    "zentrio <comando>\n"
    "\n"
    "tokens <arquivo>        tokens com classe, linha e coluna (JSON)\n"
    "outline <arquivo>       funções, classes e métodos do fonte\n"
    "format <arquivo> [--write]   reformata (imprime por padrão)\n"
    "lint <arquivo|pasta> [--hints]   blocos sem fechar, strings abertas, funções duplicadas\n"
    "search <pasta> <texto> [--regex] [--word] [--case] [--include globs] [--exclude globs]\n"
    "                        busca no workspace (mesma engine do painel Busca)\n"
    "symbols <pasta> [consulta]   índice de funções/classes (⌘T e F12 da IDE)\n"
    "graph <repo> [limite]   grafo de commits em ASCII\n"
    "skills [dir]            skills carregadas (padrão: ./skills)\n"
    "update-manifest <pasta> --version X --base-url URL [--notes arquivo] [--merge latest.json]\n"
    "                        gera latest.json / latest-beta.json do updater\n"
    "prs <repo>              endpoint de PRs/MRs da forja do remoto\n"
    "tds list|add|remove|select|connect ...   servidores TDS (formato do tds-vscode)\n"
    "tds debug list|add ...  configuração totvs_language_debug no launch.json\n";

using Handler = base::Status (*)(const Args&);

struct Command {
  std::string_view word;
  Handler handler;
};

// Searched from the top for an exact, case-sensitive match. The words are distinct, so the order
// of entries does not affect which handler runs.
constexpr Command commands[] = {
    {"tokens", run_tokens},   {"outline", run_outline},
    {"format", run_format},   {"lint", run_lint},
    {"search", run_search},   {"symbols", run_symbols},
    {"skills", run_skills},   {"graph", run_graph},
    {"prs", run_prs},         {"tds", run_tds_command},
    {"update-manifest", run_update_manifest},
};

int run(const std::vector<std::string>& args) {
  if (args.empty()) {
    console::out(usage);
    return 1;
  }
  const std::string& word = args.front();
  if (word == "-h" || word == "help" || word == "--help") {
    console::out(usage);
    return 0;
  }
  for (const Command& command : commands) {
    if (word != command.word) continue;
    Args rest(args.begin() + 1, args.end());
    base::Status status;
    try {
      status = command.handler(rest);
    } catch (const std::bad_alloc&) {
      // Memory that ran out where no command could see it coming (a file whose tokens do not
      // fit) ends the command as an error, not with a signal.
      status = base::fail(std::string("memória insuficiente"));
    }
    if (status.has_value()) return 0;
    console::err("erro: " + status.error() + "\n");
    return 1;
  }
  console::err("comando desconhecido: " + word + "\n");
  console::out(usage);
  return 1;
}

}  // namespace
}  // namespace zentrio_cli

int main(int argc, char** argv) {
  int status = zentrio_cli::run(console::start(argc, argv));
  // Flushed after the command has run and before its status is returned: a failed flush gives 1
  // even when the command succeeded.
  if (!console::flush()) return 1;
  return status;
}
