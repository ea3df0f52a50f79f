// Frames from a peer: the server's request reader and the client's reply
// reader over the same bytes.
#include <cstddef>
#include <cstdint>

#include "lan-transfer/testing/memory_stream.h"
#include "lan-transfer/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lan_transfer::testing::MemoryStream requests;
  requests.input.assign(data, data + size);
  if (auto r = lan_transfer::wire::read_request(requests); r.ok() && r->op == lan_transfer::Op::send) {
    (void)lan_transfer::valid_info(r->info);
  }
  lan_transfer::testing::MemoryStream replies;
  replies.input.assign(data, data + size);
  if (auto r = lan_transfer::wire::read_reply(replies); r.ok()) (void)lan_transfer::status_reply(*r);
  return 0;
}
