// The account vault: the signed-in session, kept in the system keyring and
// bound to the device key, and a guard against a clock set back.
//
//   account_native {payload: {environment, method, record?, challenge?}}  (main window only)
//     "identity" -> {deviceKeyId, platform: "linux", publicKey, trustedServerTime}
//     "sign"     -> {signature}        the challenge's device message, DER in Base64url
//     "read"     -> {record}           the stored session record or null
//     "write"    -> {ok: true}         stores the record, moves "active-context" to its environment
//     "clear"    -> {ok: true}         removes the sessions of both environments and "active-context"
//   every failure: "account-storage-unavailable"
//
// The vault keeps the latest trusted time ("clock"). A record is refused once
// the device clock runs more than five minutes behind it, so a clock set back
// cannot revive an expired session. A clock that ran ahead and was corrected
// does not lock the user out: a record whose time agrees with the device
// clock within five minutes (a fresh sign-in, whose time the service gave)
// is accepted and brings "clock" back to it.
//
// One process-wide lock (vault_lock) is held through every vault operation,
// here and in handoff_vault.h.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "app/account/vault.h"
#include "app/commands/router.h"

namespace account {

inline constexpr std::uint64_t kClockSlack = 300;  // seconds
inline constexpr std::string_view kBindPurpose = "bind";

// What the page asks the vault to sign.
struct Challenge {
  std::string environment;
  std::string account_id;
  std::string session_id;
  std::string challenge_id;
  std::string nonce;
  std::string public_key;
  std::string purpose{kBindPurpose};
};

// The payload of account_native.
struct Request {
  std::string environment;
  std::string method;
  std::optional<Json> record;
  std::optional<Challenge> challenge;
};

// A challenge object: the six texts required, "purpose" a text when there,
// no other member; nullopt otherwise.
std::optional<Challenge> challenge_from(const Json& value);

// Where the vault's keyring and clock come from.
struct Keyring {
  platform::SecretStore& store;
  Clock now = system_clock;
};

std::mutex& vault_lock();

// The command body, under vault_lock.
engine::Result<Json> account_native(std::string_view window, const Request& request, const Keyring& keyring);

// The eight-line device message of a challenge for the vault's key
// (`public_key`, 87 characters): "kiv-account-device-v1", environment,
// purpose, account id, session id, challenge id, nonce, public key. Refused
// unless the purpose is "bind" or "handoff:" and 64 lower-case hex digits,
// the environment is the vault's, the ids are 32 lower-case hex digits, the
// nonce 43 Base64url characters, and the key the vault's.
engine::Result<std::string> device_message(const Challenge& challenge, const Vault& vault,
                                           const std::string& public_key);

// "read" without the lock: the stored record (its trusted time advanced to
// the device clock when that is later) or null.
engine::Result<Json> read_record(const Vault& vault, const Clock& now);

}  // namespace account

template <>
struct commands::Decode<account::Request> {
  static constexpr const char* expected = "a vault request {environment, method, record?, challenge?}";
  static std::optional<account::Request> from(const Json& value);
};
