// Frames on a node's TLS stream: a 4-byte big-endian length (1 to 16384)
// followed by that many bytes of compact JSON. TLS protects the stream, so a
// frame has no version, type or checksum.
//
//   wire::write(stream, Request{Op::hello});     // 00 00 00 0E {"op":"hello"}
//   auto reply = wire::read_reply(stream);
//
// A broken frame leaves the stream unusable; the caller drops the connection.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "lan-transfer/codes.h"
#include "lan-transfer/messages.h"

namespace lan_transfer {

inline constexpr std::size_t kMaxFrameBytes = 16384;

// A blocking byte stream; the node's TLS connection is one. Each operation
// fails with "handoff.connection" on an error, a time-out or an early end.
class Stream {
 public:
  virtual ~Stream() = default;
  // Reads exactly `into.size()` bytes.
  virtual Status read_exact(std::span<std::uint8_t> into) = 0;
  virtual Status write_all(std::span<const std::uint8_t> bytes) = 0;
  virtual Status flush() = 0;
};

namespace wire {

// One frame's body. A length of 0 or above 16384 is refused with
// "handoff.protocol" before any byte of the body is read.
Result<std::string> read_frame(Stream& stream);
// Writes one frame and flushes; a body above 16384 bytes is refused with
// "handoff.protocol" and nothing is written.
Status write_frame(Stream& stream, std::string_view body);

Result<Request> read_request(Stream& stream);
Result<Reply> read_reply(Stream& stream);
Status write(Stream& stream, const Request& request);
Status write(Stream& stream, const Reply& reply);

}  // namespace wire
}  // namespace lan_transfer
