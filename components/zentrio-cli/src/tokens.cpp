// Placeholder: this command is not available yet.
#include "cli.hpp"

namespace zentrio_cli {

base::Status run_tokens(const Args&) { return base::fail(std::string("comando ainda não disponível: tokens")); }

}  // namespace zentrio_cli
