// The native account request of tablet builds. The desktop page posts to
// the account service through the shell's HTTPS fetch, so here the command
// only checks its payload and sends nothing.
//
//   account_http {payload: {action, …}} -> always "account-network-unavailable"
#pragma once

#include "app/account/account_context.h"

namespace account {

// Runs encode() on the payload and answers kNetworkUnavailable whatever it
// gives: this program makes no account request of its own.
engine::Error account_http(const Json& payload);

}  // namespace account
