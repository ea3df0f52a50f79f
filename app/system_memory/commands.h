// The system-memory command: available_memory answers {availableMiB}, a whole
// number of MiB or null when unknown.
#pragma once

#include "app/commands/router.h"

namespace system_memory {

void register_commands(commands::Registry& registry);

}  // namespace system_memory
