// The account half of the hand-off service over the account module: the
// remembered context (account::resolve) and the vault's hand-off items
// (account::handoff_vault), whose generation check compares with the
// generation of `state`.
//
//   host.account = handoff::account_port(account::Keyring{store}, account::embedded_config_text(), service.state);
#pragma once

#include <memory>
#include <string_view>

#include "app/account/account_native.h"
#include "app/handoff/service.h"

namespace handoff {

std::shared_ptr<AccountPort> account_port(account::Keyring keyring, std::string_view config_text,
                                          std::weak_ptr<const State> state);

}  // namespace handoff
