// Fuzzes the container reader: header parsing, opening and the preview-only
// read, under the fixed test keyring so seeds sealed with it reach the
// decryption paths.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "document-codec/container.h"
#include "document-codec/test_keyring.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace document_codec;
  const ByteView bytes(data, size);
  const Keyring keyring = test_keyring();
  (void)is_protected(bytes);
  if (auto head = header(bytes); head.ok() && head->length > size) __builtin_trap();
  if (auto opened = open(keyring, bytes); opened.ok()) {
    // What opens must seal again and open to the same content.
    auto again = seal(keyring, opened->kind, opened->body,
                      opened->preview ? std::optional<ByteView>(*opened->preview) : std::nullopt);
    if (!again.ok()) __builtin_trap();
    auto reopened = open(keyring, *again);
    if (!reopened.ok() || reopened->body != opened->body || reopened->preview != opened->preview) __builtin_trap();
  }
  std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
  (void)read_preview(keyring, file);
  return 0;
}
