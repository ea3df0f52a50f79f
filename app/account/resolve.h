// The remembered account context, as the hand-off service and the
// account_context command without an environment see it.
//
//   auto context = account::resolve(platform::system_secret_store(), account::embedded_config_text());
#pragma once

#include "app/account/account_context.h"

namespace account {

// The context of the environment named by the production service's
// "active-context" item: production when there is none; a keyring failure
// is kStorageUnavailable, any content but the two names kContextUnavailable.
// Reads the one item and takes no vault lock.
engine::Result<Context> resolve(platform::SecretStore& store, std::string_view config_text);

}  // namespace account
