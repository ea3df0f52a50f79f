// The native film encoder's commands: film_encode_begin, film_encode_frame,
// film_encode_finish and film_encode_discard.
#pragma once

#include "app/commands/router.h"

namespace film_encoder {

void register_commands(commands::Registry& registry);

}  // namespace film_encoder
