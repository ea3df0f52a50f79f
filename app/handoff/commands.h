// The nine hand-off commands: handoff_configure, handoff_suspend,
// handoff_peers, handoff_send, handoff_status, handoff_cancel,
// handoff_pending, handoff_read and handoff_ack, over the process's service.
#pragma once

#include "app/commands/router.h"

namespace handoff {

void register_commands(commands::Registry& registry);

}  // namespace handoff
