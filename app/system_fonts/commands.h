// The system-font commands: list_system_fonts and read_system_font.
#pragma once

#include "app/commands/router.h"

namespace system_fonts {

void register_commands(commands::Registry& registry);

}  // namespace system_fonts
