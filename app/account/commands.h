// The account commands: account_context, account_native and account_http.
#pragma once

#include "app/commands/router.h"

namespace account {

void register_commands(commands::Registry& registry);

}  // namespace account
