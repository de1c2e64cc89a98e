// Placeholder: the workspace file listing is not available yet.
#include "cli.hpp"
