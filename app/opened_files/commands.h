// The opened-files command: opened_files, the files handed to this instance.
#pragma once

#include "app/commands/router.h"

namespace opened_files {

void register_commands(commands::Registry& registry);

}  // namespace opened_files
