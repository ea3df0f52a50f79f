/*
 * Turns the remembered environment name, kept under the production service even when it names the
 * sandbox, into its pinned context.
 */
#include "app/account/resolve.h"

#include "app/account/pinned.h"

namespace account {

engine::Result<Context> resolve(platform::SecretStore& store, std::string_view config_text) {
  auto item = store.read(service_name(kProduction), kActiveContextItem);
  if (!item) return engine::Error{kStorageUnavailable, item.error().detail};
  if (!*item) return pinned(kProduction, config_text);
  // Needed because pinned gives the production key to any name but the sandbox's.
  if (!is_environment(**item)) return engine::Error{kContextUnavailable, "the remembered environment is unknown"};
  return pinned(**item, config_text);
}

}  // namespace account
