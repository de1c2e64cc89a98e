// Placeholder: this command is not available yet.
#include "cli.hpp"

namespace zentrio_cli {

base::Status run_tds_command(const Args&) { return base::fail(std::string("comando ainda não disponível: tds")); }

}  // namespace zentrio_cli
