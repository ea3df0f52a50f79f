/*
 * Builds the one hand-off service of the process and narrows what the account half answers. Any
 * refusal or non-object answer in vault() becomes one account error, and record_account_id() digs
 * a checked account id out of a record. The account half is given the same State the service
 * holds, so both work with one generation.
 */
#include "app/handoff/service.h"

#include "app/account/pinned.h"
#include "app/config/app_config.h"
#include "app/handoff/account_port.h"
#include "lan-transfer/identity.h"

namespace handoff {

Result<nlohmann::json> vault(const Host& host, std::string_view environment, const nlohmann::json& request) {
  if (!host.account) return fail(codes::account, "no account half");
  auto answer = host.account->vault(environment, request);
  if (!answer || !answer->is_object()) return fail(codes::account, "the vault refused");
  return std::move(*answer);
}

std::optional<std::string> record_account_id(const nlohmann::json& record) {
  const nlohmann::json* at = &record;
  // A missing level or a non-object on the way ends the walk, so {"session": null} gives no id.
  for (const char* key : {"session", "profile", "accountId"}) {
    if (!at->is_object()) return std::nullopt;
    const auto next = at->find(key);
    if (next == at->end()) return std::nullopt;
    at = &*next;
  }
  if (!at->is_string() || !lan_transfer::hex_id(at->get_ref<const std::string&>())) return std::nullopt;
  return at->get<std::string>();
}

Service& service() {
  static Service process = [] {
    Service s{Host{protected_documents::application_storage(),
                   nullptr,
                   platform::https_fetch,
                   std::string(config::kAccountServiceBase),
                   {}}};
    // Set after Host is built because the account half takes s.state, which must exist first.
    s.host.account =
        account_port(account::Keyring{platform::system_secret_store()}, account::embedded_config_text(), s.state);
    return s;
  }();
  return process;
}

std::uint64_t generation() { return service().state->generation(); }

}  // namespace handoff
