// The five film commands: film_begin, film_chunk, film_finish, film_discard
// and film_publish, over the recording store (film_files.h).
#pragma once

#include "app/commands/router.h"

namespace film_files {

void register_commands(commands::Registry& registry);

}  // namespace film_files
