// The known-paths command: read_opened_file.
#pragma once

#include "app/commands/router.h"

namespace known_paths {

void register_commands(commands::Registry& registry);

}  // namespace known_paths
