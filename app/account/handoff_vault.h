// The vault as the hand-off service uses it: its own items beside the
// session, and signatures for its membership requests.
//
//   account::handoff_vault("production", {{"generation", 3}, {"enabled", true}}, keyring, current_generation)
//     -> {record, key, proof, enabled}
//   account::handoff_vault("production", {{"operation", "sign"}, {"challenge", {...}}}, keyring, current_generation)
//     -> {signature}
//
// Every call reads the session as account_native's "read" does (advancing
// its trusted time), under the same vault lock.
#pragma once

#include <cstdint>

#include "app/account/account_native.h"

namespace account {

inline constexpr const char* kHandoffCancelled = "handoff.cancelled";
inline constexpr std::size_t kMaxHandoffKeyBytes = 2048;
inline constexpr std::size_t kMaxHandoffProofBytes = 4096;

// `request` may hold: "generation" (a non-negative integer; when it differs
// from `current_generation` the answer is kHandoffCancelled and nothing
// changes); "operation" "sign" with a "challenge" whose purpose begins
// "handoff:" and whose account is the stored session's; else "key" (text of
// at most 2,048 bytes), "proof" (at most 4,096) and "enabled" (boolean),
// stored in that order into "handoff-key", "handoff-proof" and
// "handoff-enabled". Any other failure is kStorageUnavailable.
engine::Result<Json> handoff_vault(std::string_view environment, const Json& request, const Keyring& keyring,
                                   std::uint64_t current_generation);

}  // namespace account
