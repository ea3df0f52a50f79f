/*
 * Joins the hand-off service to the account module by passing on its context and vault calls and
 * their errors. The port copies the config text, so the caller's view may end, and holds the state
 * weakly, so it does not prolong the service's life.
 */
#include "app/handoff/account_port.h"

#include <string>

#include "app/account/handoff_vault.h"
#include "app/account/resolve.h"

namespace handoff {
namespace {

class AccountVaultPort : public AccountPort {
 public:
  AccountVaultPort(account::Keyring keyring, std::string_view config_text, std::weak_ptr<const State> state)
      : keyring_(keyring), config_text_(config_text), state_(std::move(state)) {}

  Result<AccountContext> resolve() override {
    auto context = account::resolve(keyring_.store, config_text_);
    if (!context) return context.error();
    return AccountContext{context->environment, context->public_key.x, context->public_key.y};
  }

  Result<nlohmann::json> vault(std::string_view environment, const nlohmann::json& request) override {
    // A service that is gone has no generation a request could still match.
    auto state = state_.lock();
    if (!state) return fail(codes::cancelled, "the hand-off service is gone");
    // The generation is read anew at each call, so a request made before a later suspend no longer
    // matches. The locked pointer keeps the state alive until the vault answers.
    return account::handoff_vault(environment, request, keyring_, state->generation());
  }

 private:
  account::Keyring keyring_;
  std::string config_text_;
  std::weak_ptr<const State> state_;
};

}  // namespace

std::shared_ptr<AccountPort> account_port(account::Keyring keyring, std::string_view config_text,
                                          std::weak_ptr<const State> state) {
  return std::make_shared<AccountVaultPort>(keyring, config_text, std::move(state));
}

}  // namespace handoff
