#include "app/updates/commands.h"

#include "app/updates/desktop_update_check.h"

namespace updates {

void register_commands(commands::Registry& registry) {
  registry.add(
      "desktop_update_check", {},
      [](const commands::Call&) -> commands::Reply {
        auto answer = desktop_update_check(configured_update_host());
        // The code alone: the router would log a detail, and the check logs nothing.
        if (!answer) return commands::fail(kUpdatesFailed);
        return commands::Answer(std::move(*answer));
      },
      kUpdatesFailed);
}

}  // namespace updates
