// Placeholder: this command is not available yet.
#include "cli.hpp"

namespace zentrio_cli {

base::Status run_update_manifest(const Args&) { return base::fail(std::string("comando ainda não disponível: update-manifest")); }

}  // namespace zentrio_cli
