/*
 * Lets the page read and replace the catalogue through two router commands, handing on the
 * library's error when either fails.
 */
#include "app/stitch_fonts/commands.h"

#include "app/stitch_fonts/stitch_font_library.h"

namespace stitch_fonts {

void register_commands(commands::Registry& registry) {
  registry.add("stitch_font_library_read", {}, [](const commands::Call&) -> commands::Reply {
    auto text = read_library();
    if (!text) return text.error();
    // The text goes out as one JSON string, unparsed, so its spacing survives.
    return commands::Answer(commands::Json(std::move(*text)));
  });
  registry.add("stitch_font_library_write", {"json"}, [](const commands::Call&, std::string json) -> commands::Reply {
    auto done = write_library(json);
    if (!done) return done.error();
    return commands::Answer(nullptr);
  });
}

}  // namespace stitch_fonts
