// The messages two nodes exchange, their JSON forms, the check of a transfer
// announcement and the mapping of a final reply to a result.
//
// One request per connection: the client writes a Request, the server
// answers a Reply ("hello" -> "ready" with the server's Peer; "status" -> a
// transfer status; "send" -> "continue", after which the document bytes
// follow raw and one more Reply ends the exchange).
//
//   Request send{Op::send, info};
//   auto body = request_body(send);            // {"op":"send","info":{...}}
//   auto reply = read_reply(text);             // strict: unknown members fail
//   auto final = status_reply(*reply);         // "opened", or the peer's code
//
// Readers refuse any member given twice, numbers that do not fit their width
// and members a message does not list (Peer alone ignores unknown members).
// Every refusal is "handoff.protocol".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lan-transfer/address.h"
#include "lan-transfer/codes.h"
#include "lan-transfer/strict_json.h"

namespace lan_transfer {

// The transfer level this program's node understands and announces.
inline constexpr std::uint8_t kDocumentTransport = 2;
// The largest document a transfer may carry: 128 MiB.
inline constexpr std::uint64_t kMaxDocumentBytes = 134217728;

// The announcement of one document transfer.
struct IncomingInfo {
  std::string id;    // transfer id, a lower-case hyphenated UUID
  std::string kind;  // "stitch" or "project"
  std::uint64_t size = 0;
  std::string digest;                   // SHA-256 of the bytes, 64 lower-case hex digits
  std::optional<std::string> encoding;  // absent or "json-v1"
};

// What a node says about itself; also an entry of the peer table.
struct Peer {
  std::string id;        // TLS key id of the membership, 43 Base64 characters
  std::string name;      // device name shown to users
  std::string platform;  // platform of the membership
  std::string version;   // application version
  std::uint8_t document_transport = 0;
  // Where the peer was last reached; never written, absent after reading.
  std::optional<SocketAddress> socket_address;
};

enum class Op { hello, send, status };

struct Request {
  Op op = Op::hello;
  IncomingInfo info;  // "send" only
  std::string id;     // "status" only: the transfer id
};

struct Reply {
  std::string status;
  std::optional<Peer> peer;  // only in the answer to "hello"
};

// JSON forms (members in the documented order; absent options omitted).
Json info_json(const IncomingInfo& info);
Json peer_json(const Peer& peer);
Result<IncomingInfo> read_info(const Json& value);
Result<Peer> read_peer(const Json& value);

// Compact frame bodies and their strict readers.
Result<std::string> request_body(const Request& request);
Result<std::string> reply_body(const Reply& reply);
Result<Request> read_request(std::string_view body);
Result<Reply> read_reply(std::string_view body);

// Whether the text is a UUID as the page and the store write it: 36
// characters, lower-case hexadecimal digits in groups of 8-4-4-4-12.
bool uuid_text(std::string_view text);

// "handoff.limit" unless the id is a UUID, the kind "stitch" or "project",
// 1 <= size <= 128 MiB, the encoding absent or "json-v1" and the digest 64
// lower-case hexadecimal digits.
Status valid_info(const IncomingInfo& info);

// The final result of an exchange: "opened", "pending" or "unknown" as a
// value; a status beginning "handoff." as that error; anything else
// "handoff.protocol".
Result<std::string> status_reply(const Reply& reply);

}  // namespace lan_transfer
