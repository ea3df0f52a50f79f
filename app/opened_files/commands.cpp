/*
 * Gives the page the queued paths as a JSON array; each call empties the queue, so a path is
 * delivered once per queueing.
 */
#include "app/opened_files/commands.h"

#include "app/opened_files/opened_files.h"

namespace opened_files {

void register_commands(commands::Registry& registry) {
  registry.add("opened_files", {}, [](const commands::Call&) -> commands::Reply {
    return commands::Answer(nlohmann::json(take_opened_files()));
  });
}

}  // namespace opened_files
