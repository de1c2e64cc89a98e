// Placeholder: this command is not available yet.
#include "cli.hpp"

namespace zentrio_cli {

base::Status run_format(const Args&) { return base::fail(std::string("comando ainda não disponível: format")); }

}  // namespace zentrio_cli
