// A peer's certificate and the membership token inside it: the bytes are
// read as a DER certificate and, apart, as a token bound to a fixed key.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lan-transfer/identity.h"

namespace {

// Any valid point will do: the fuzzer cannot forge a signature, so this
// drives the decoding and parsing before the signature check.
const lan_transfer::Trust& fuzz_trust() {
  static const lan_transfer::Trust trust = [] {
    lan_transfer::Trust t{"sandbox", "0123456789abcdef0123456789abcdef", {}, 0};
    t.signing_key = *lan_transfer::public_key(*lan_transfer::new_key());
    return t;
  }();
  return trust;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const lan_transfer::Trust& trust = fuzz_trust();
  (void)trust.certificate({data, size}, 1800000000);
  (void)trust.verify({reinterpret_cast<const char*>(data), size}, trust.signing_key, 1800000000);
  return 0;
}
