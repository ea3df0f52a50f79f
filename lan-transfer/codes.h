// The error codes of the LAN transfer library and its result type.
//
// Every fallible operation of the library answers a Result whose error `code`
// is exactly one of the codes below; the hand-off service passes the code on
// to the page, which translates it. The `detail` is for logs only.
//
//   lan_transfer::Result<Reply> reply = wire::read_reply(stream);
//   if (!reply) return reply.error();   // e.g. {"handoff.protocol", "frame length 0"}
#pragma once

#include <string>

#include "engine/result.h"

namespace lan_transfer {

using engine::Error;
using engine::Ok;
using engine::Result;
using engine::Status;

namespace codes {
inline constexpr const char* connection = "handoff.connection";
inline constexpr const char* protocol = "handoff.protocol";
inline constexpr const char* limit = "handoff.limit";
inline constexpr const char* authentication = "handoff.authentication";
inline constexpr const char* unavailable = "handoff.unavailable";
inline constexpr const char* network = "handoff.network";
inline constexpr const char* storage = "handoff.storage";
inline constexpr const char* cancelled = "handoff.cancelled";
inline constexpr const char* document = "handoff.document";
inline constexpr const char* self = "handoff.self";
}  // namespace codes

inline Error fail(const char* code, std::string detail) { return Error{code, std::move(detail)}; }

}  // namespace lan_transfer
