#include "app/commands/registrations.h"

#include "app/known_paths/known_paths.h"
#include "app/opened_files/opened_files.h"
#include "app/stitch_fonts/stitch_font_library.h"

namespace commands {

Registry register_all_commands() {
  Registry registry;
  opened_files::register_commands(registry);
  known_paths::register_commands(registry);
  stitch_fonts::register_commands(registry);
  return registry;
}

}  // namespace commands
