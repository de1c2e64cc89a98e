// Placeholder: this command is not available yet.
#include "cli.hpp"

namespace zentrio_cli {

base::Status run_graph(const Args&) { return base::fail(std::string("comando ainda não disponível: graph")); }

base::Status run_prs(const Args&) { return base::fail(std::string("comando ainda não disponível: prs")); }

}  // namespace zentrio_cli
