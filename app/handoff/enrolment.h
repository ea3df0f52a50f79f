// Enrolment and node start: the body of handoff_configure. It switches
// hand-off on or off in the account vault, reuses a membership issued at
// most a day ago or obtains a new one from the account service with a
// challenge the device key signs, and starts the transfer node with a
// Receiver. A suspension or a newer configuration under way wins: the vault
// refuses the older one's writes and its node is never installed.
//
//   auto answer = handoff::configure(handoff::service(), enabled);
//   // {"enabled":true,"active":true,"expiresAt":..., "name":"Linux · AbCdE"}
//
// `post` is the small HTTPS client hand-off talks to the account service with.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/handoff/service.h"
#include "lan-transfer/identity.h"

namespace handoff {

// The most bytes an account-service answer may have.
inline constexpr std::size_t kMaxServiceAnswer = 16384;
inline constexpr std::chrono::seconds kServiceTimeout{10};
// A stored membership is reused when issued at most this long ago.
inline constexpr std::uint64_t kReuseMembership = 86400;

// Configures the service: `enabled` switches hand-off on or off, nullopt
// keeps the stored choice. Answers {enabled, active} and, when active,
// expiresAt and name.
Result<nlohmann::json> configure(const Service& service, std::optional<bool> enabled);

// One request to the account service of `environment`: the answer object
// when the status is 2xx and `ok` is true; "handoff.account" for status 401;
// "handoff.network" for everything else.
Result<nlohmann::json> post(const Host& host, std::string_view environment, const nlohmann::json& request);

// A new membership token for the TLS public key through the challenge and
// grant exchange, the challenge signed by the device key in the vault.
Result<std::string> renew(const Host& host, const AccountContext& context, const nlohmann::json& record,
                          std::span<const std::uint8_t> public_key);

// The trust a node of this account verifies peers with: the context's
// environment and signing key, the record's account and trusted time.
Result<lan_transfer::Trust> trust_of(const AccountContext& context, const nlohmann::json& record);

// This device's name as others see it: the platform's label, " · " and the
// first 5 characters of the device key id.
std::string device_name(const lan_transfer::Membership& membership);

}  // namespace handoff
