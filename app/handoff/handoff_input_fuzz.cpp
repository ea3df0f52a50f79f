// Fuzzes what reaches the hand-off from outside: receipt files read back from
// the store folder and document bodies from another device, in both the
// plain ("json-v1") and the sealed form. A body the receiver accepts must
// read back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/handoff/payload.h"
#include "app/handoff/store.h"
#include "app/util/random_id.h"
#include "document-codec/test_keyring.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)handoff::read_receipt_text({reinterpret_cast<const char*>(data), size});

  const auto keyring = document_codec::test_keyring();
  for (const char* kind : {"project", "stitch"}) {
    for (const bool plain : {true, false}) {
      lan_transfer::IncomingInfo info{"0f8fad5b-d9cb-469f-a165-70867728950e", kind, size, util::sha256_hex(bytes),
                                      std::nullopt};
      if (plain) info.encoding = handoff_payload::kJsonEncoding;
      auto in = handoff_payload::incoming(keyring, info);
      if (!in) continue;
      std::copy(bytes.begin(), bytes.end(), in->bytes().begin());
      auto stored = handoff_payload::receive(keyring, info, std::move(*in));
      if (!stored) continue;
      auto body = handoff_payload::read(keyring, info, *stored);
      if (!body || (plain && !std::equal(body->begin(), body->end(), bytes.begin(), bytes.end()))) __builtin_trap();
    }
  }
  return 0;
}
