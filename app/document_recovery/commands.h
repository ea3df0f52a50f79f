// The recovery-slot commands: recovery_begin, recovery_read, recovery_write
// and recovery_archive.
#pragma once

#include "app/commands/router.h"

namespace document_recovery {

void register_commands(commands::Registry& registry);

}  // namespace document_recovery
