/*
 * Answers the available memory through one command, with null for an unknown amount so that the
 * key is present either way.
 */
#include "app/system_memory/commands.h"

#include "app/platform/available_memory.h"

namespace system_memory {

void register_commands(commands::Registry& registry) {
  registry.add("available_memory", {}, [](const commands::Call&) -> commands::Reply {
    const auto mib = platform::available_memory_mib();
    return commands::Answer(commands::Json{{"availableMiB", mib ? commands::Json(*mib) : commands::Json(nullptr)}});
  });
}

}  // namespace system_memory
