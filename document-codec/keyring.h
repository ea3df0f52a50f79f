// The keys that seal and open document containers.
//
// A Keyring names the key new containers are sealed under (`current_id`) and
// holds every key it can open with. Callers build one for each operation and
// drop it afterwards; there is no shared keyring object, so key bytes live in
// memory only while an operation needs them, and are wiped when dropped.
//
//   auto keyring = document_codec::Keyring::embedded();
//   auto sealed = document_codec::seal(keyring, Kind::project, body, preview);
//
// The built-in key is a secret of the build: CMake takes it from the key file
// named by TESSALINE_DOCUMENT_KEY_FILE (option or environment variable), or
// makes one random development key per build directory. It never appears in
// the source text, in logs or in any answer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace document_codec {

inline constexpr std::size_t kKeyBytes = 32;

// 32 bytes of AES-256 key material, wiped when destroyed.
class SecretKey {
 public:
  explicit SecretKey(const std::array<std::uint8_t, kKeyBytes>& bytes) : bytes_(bytes) {}
  SecretKey(const SecretKey&) = default;
  SecretKey& operator=(const SecretKey&) = default;
  ~SecretKey();

  const std::uint8_t* data() const { return bytes_.data(); }

 private:
  std::array<std::uint8_t, kKeyBytes> bytes_;
};

struct KeyEntry {
  std::string id;
  SecretKey key;
};

struct Keyring {
  // The id new containers are sealed under; `seal` refuses it with
  // "documents.key" when no entry carries it.
  std::string current_id;
  std::vector<KeyEntry> keys;
  // Set only for the built-in keyring. Stores whose files belong to a keyring
  // choose their file names by it, so files of test keyrings never mix with
  // the user's.
  bool production = false;

  // The key stored under `id`, or null.
  const SecretKey* find(std::string_view id) const;

  // The built-in keyring: one key, id "npeeyrk-8114-17", production set.
  static Keyring embedded();
};

// The id of the built-in key.
inline constexpr std::string_view kEmbeddedKeyId = "npeeyrk-8114-17";

}  // namespace document_codec
