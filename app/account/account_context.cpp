/*
 * Chooses the account context for a command of the page. Calls from another window stop first. A
 * login's explicit environment then goes to pinned() without touching the store; otherwise
 * resolve() works the environment out from the store.
 */
#include "app/account/account_context.h"

#include "app/account/pinned.h"
#include "app/account/resolve.h"

namespace account {

bool is_environment(std::string_view name) { return name == kProduction || name == kSandbox; }

std::string service_name(std::string_view environment) {
  return "com.harlowen.tessaline.account.v1." + std::string(environment);
}

Json to_json(const Context& context) {
  Json key = Json::object();
  key["x"] = context.public_key.x;
  key["y"] = context.public_key.y;
  Json out = Json::object();
  // nlohmann's default object sorts its members by name, so "environment" precedes "publicKey"
  // however these lines are ordered.
  out["environment"] = context.environment;
  out["publicKey"] = std::move(key);
  return out;
}

engine::Result<Context> account_context(std::string_view window, const std::optional<std::string>& login_environment,
                                        platform::SecretStore& store, std::string_view config_text) {
  if (window != kMainWindow) return engine::Error{kContextUnavailable, "called from another window"};
  if (!login_environment) return resolve(store, config_text);
  // Given only to look at: the environment is remembered when a session is stored.
  if (!is_environment(*login_environment)) return engine::Error{kContextUnavailable, "unknown environment"};
  return pinned(*login_environment, config_text);
}

}  // namespace account
