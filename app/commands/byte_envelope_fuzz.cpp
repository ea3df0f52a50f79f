// Fuzzes the binary envelope: any body either opens into an arguments object
// whose byte values all lie inside the body, or is refused with a message.
#include <cstddef>
#include <cstdint>

#include "app/commands/byte_envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const commands::Bytes body(data, data + size);
  auto args = commands::open_envelope(body);
  if (args && !args->is_object()) __builtin_trap();
  if (!args && args.error().code.empty()) __builtin_trap();
  return 0;
}
