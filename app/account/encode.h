// The account service's request body, as a native caller would send it:
// the payload checked against the actions and members the service knows,
// then written as one compact JSON object with its names in byte order.
//
//   auto body = account::encode(payload);  // {"action":"profile","access_token":"…"}
//   if (!body) return body.error();         // kNetworkUnavailable
#pragma once

#include <string>

#include "app/account/account_context.h"

namespace account {

inline constexpr std::size_t kMaxEncodedMembers = 12;  // besides "action"
inline constexpr std::size_t kMaxMemberValueBytes = 512;
inline constexpr std::size_t kMaxRequestBytes = 65536;

// The body of `payload` (an object with a string "action" naming one of the
// eighteen actions, and at most twelve other members from the known list,
// each a string of at most 512 bytes), at most 65,536 bytes. Every refusal
// is kNetworkUnavailable.
engine::Result<std::string> encode(const Json& payload);

}  // namespace account
