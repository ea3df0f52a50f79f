/*
 * Adds three commands to the registry, each with its argument names, a handler and an error code.
 * The handlers pass their arguments on to the account functions, the first two supplying the
 * system secret store as well, and turn what comes back into an answer or an error.
 */
#include "app/account/commands.h"

#include "app/account/account_http.h"
#include "app/account/account_native.h"
#include "app/account/pinned.h"

namespace account {

void register_commands(commands::Registry& registry) {
  registry.add(
      "account_context", {"loginEnvironment"},
      [](const commands::Call& call, std::optional<std::string> login_environment) -> commands::Reply {
        auto context =
            account_context(call.window, login_environment, platform::system_secret_store(), embedded_config_text());
        if (!context) return context.error();
        return commands::Answer(to_json(*context));
      },
      kContextUnavailable);
  registry.add(
      "account_native", {"payload"},
      [](const commands::Call& call, Request payload) -> commands::Reply {
        auto answer = account_native(call.window, payload, Keyring{platform::system_secret_store()});
        if (!answer) return answer.error();
        return commands::Answer(std::move(*answer));
      },
      kStorageUnavailable);
  registry.add(
      "account_http", {"payload"},
      [](const commands::Call&, Json payload) -> commands::Reply {
        // contains has to come before the index: on a mutable nlohmann object, [] would insert a
        // missing action as null.
        if (!payload.is_object() || !payload.contains("action") || !payload["action"].is_string())
          return commands::decoding_error("account_http", "payload", "must be an object with a string action");
        // action is visited again here and passes; {"action":"login","code":1} is refused because
        // of code.
        for (const auto& [name, value] : payload.items())
          if (!value.is_string())
            return commands::decoding_error("account_http", "payload", "must hold only string members");
        return account_http(payload);
      },
      kNetworkUnavailable);
}

}  // namespace account
