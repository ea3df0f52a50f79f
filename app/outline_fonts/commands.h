// The outline-font store's commands (outline_font_preferences, _read,
// _write, _remove, _migrate); bodies in outline_font_store.h.
#pragma once

#include "app/commands/router.h"

namespace outline_fonts {

void register_commands(commands::Registry& registry);

}  // namespace outline_fonts
