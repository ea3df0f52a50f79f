// The one place where every command module registers its bodies.
//
// A module that implements commands offers `void register_commands(commands::Registry&)`
// and adds one line to register_all_commands() in registrations.cpp.
#pragma once

#include "app/commands/router.h"

namespace commands {

// A registry holding the bodies of every module built into this program.
Registry register_all_commands();

}  // namespace commands
