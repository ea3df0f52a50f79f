/*
 * Moves requests and replies over a stream in two layers: the frame functions handle the length
 * and the raw bytes, and the typed functions convert between a frame's body and a message. An
 * error from either layer goes back to the caller unchanged.
 */
#include "lan-transfer/wire.h"

#include <array>
#include <vector>

namespace lan_transfer::wire {

Result<std::string> read_frame(Stream& stream) {
  std::array<std::uint8_t, 4> head{};
  if (auto s = stream.read_exact(head); !s) return s.error();
  // Big-endian: 00 00 40 00 is 0x4000, or 16384, the largest length accepted.
  const std::uint32_t length = (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) |
                               (std::uint32_t{head[2]} << 8) | std::uint32_t{head[3]};
  // Checked before the body is allocated, so a header of FF FF FF FF cannot ask for 4 GiB.
  if (length == 0 || length > kMaxFrameBytes) {
    return fail(codes::protocol, "frame length " + std::to_string(length));
  }
  std::string body(length, '\0');
  if (auto s = stream.read_exact({reinterpret_cast<std::uint8_t*>(body.data()), body.size()}); !s) {
    return s.error();
  }
  return body;
}

Status write_frame(Stream& stream, std::string_view body) {
  // An empty body is refused too, because read_frame rejects length 0.
  if (body.empty() || body.size() > kMaxFrameBytes) {
    return fail(codes::protocol, "a message of " + std::to_string(body.size()) + " bytes");
  }
  // Length and body go out as one write, so a small frame is one TLS record.
  std::vector<std::uint8_t> frame(4 + body.size());
  const auto n = static_cast<std::uint32_t>(body.size());
  frame[0] = static_cast<std::uint8_t>(n >> 24);
  frame[1] = static_cast<std::uint8_t>(n >> 16);
  frame[2] = static_cast<std::uint8_t>(n >> 8);
  frame[3] = static_cast<std::uint8_t>(n);
  std::copy(body.begin(), body.end(), frame.begin() + 4);
  if (auto s = stream.write_all(frame); !s) return s;
  return stream.flush();
}

Result<Request> read_request(Stream& stream) {
  auto body = read_frame(stream);
  if (!body) return body.error();
  // The qualified name is needed: inside wire, the plain one finds the Stream overload and hides
  // the parser.
  return lan_transfer::read_request(*body);
}

Result<Reply> read_reply(Stream& stream) {
  auto body = read_frame(stream);
  if (!body) return body.error();
  return lan_transfer::read_reply(*body);
}

Status write(Stream& stream, const Request& request) {
  auto body = request_body(request);
  // The body is built first, so a message that cannot be converted writes nothing.
  if (!body) return body.error();
  return write_frame(stream, *body);
}

Status write(Stream& stream, const Reply& reply) {
  auto body = reply_body(reply);
  if (!body) return body.error();
  return write_frame(stream, *body);
}

}  // namespace lan_transfer::wire
