// Placeholder: this command is not available yet.
#include "cli.hpp"

namespace zentrio_cli {

base::Status run_search(const Args&) { return base::fail(std::string("comando ainda não disponível: search")); }

base::Status run_symbols(const Args&) { return base::fail(std::string("comando ainda não disponível: symbols")); }

base::Status run_skills(const Args&) { return base::fail(std::string("comando ainda não disponível: skills")); }

}  // namespace zentrio_cli
