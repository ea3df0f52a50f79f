// The error codes of the hand-off service: the LAN library's codes and the
// two that only the service raises. The page shows a text for each.
//
//   if (jobs_full) return handoff::fail(handoff::codes::busy, "four sends
//   run");
#pragma once

#include "lan-transfer/codes.h"

namespace handoff {

using lan_transfer::Error;
using lan_transfer::fail;
using lan_transfer::Ok;
using lan_transfer::Result;
using lan_transfer::Status;

namespace codes {
using namespace lan_transfer::codes;
// No usable session, account context or vault; the account refused.
inline constexpr const char* account = "handoff.account";
// Four sends run, or this transfer id is being sent already.
inline constexpr const char* busy = "handoff.busy";
}  // namespace codes

}  // namespace handoff
