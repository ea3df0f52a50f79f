// The update check's command: desktop_update_check.
#pragma once

#include "app/commands/router.h"

namespace updates {

void register_commands(commands::Registry& registry);

}  // namespace updates
