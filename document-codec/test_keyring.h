// Keyrings for tests and fuzz targets: fixed, public keys that are no secret,
// with the production flag off, so nothing sealed by a test ever opens under
// the built-in key and stores keep their test file names.
#pragma once

#include <array>
#include <string>

#include "document-codec/keyring.h"

namespace document_codec {

// A 32-byte key whose bytes are `seed`, `seed + 1`, ...
inline SecretKey test_key(std::uint8_t seed) {
  std::array<std::uint8_t, kKeyBytes> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + i);
  return SecretKey(bytes);
}

// The test keyring: current id "test-key-1", which it holds, and a second key
// "test-key-2" to open containers sealed under another id.
inline Keyring test_keyring() {
  Keyring keyring;
  keyring.current_id = "test-key-1";
  keyring.keys.push_back({"test-key-1", test_key(1)});
  keyring.keys.push_back({"test-key-2", test_key(101)});
  keyring.production = false;
  return keyring;
}

}  // namespace document_codec
