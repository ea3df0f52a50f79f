// The stitch-font library commands: stitch_font_library_read and
// stitch_font_library_write.
#pragma once

#include "app/commands/router.h"

namespace stitch_fonts {

void register_commands(commands::Registry& registry);

}  // namespace stitch_fonts
