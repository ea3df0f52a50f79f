// The system keyring: small secret items named by a service and an account.
//
// Items are text of at most a few kilobytes (sessions, clocks, keys in PEM).
// The Linux implementation (secret_store_libsecret.cpp) speaks to the Secret
// Service over the session bus; where none answers, every call fails and
// nothing is kept anywhere else (no plain file stands in for the keyring).
// MemorySecretStore (secret_store_memory.h) keeps items in the process, for
// tests.
//
//   platform::SecretStore& store = platform::system_secret_store();
//   auto item = store.read("com.harlowen.tessaline.account.v1.production", "session");
//   if (!item) return item.error();  // kSecretStoreFailed: the keyring did not answer
//   if (!*item) ...                  // no such item
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace platform {

inline constexpr const char* kSecretStoreFailed = "secret-store.failed";

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The item's bytes, nullopt when there is none.
  virtual engine::Result<std::optional<std::string>> read(std::string_view service, std::string_view account) = 0;
  // Creates the item or replaces its bytes.
  virtual engine::Status write(std::string_view service, std::string_view account, std::string_view bytes) = 0;
  // Deletes the item; an item that does not exist counts as deleted.
  virtual engine::Status remove(std::string_view service, std::string_view account) = 0;
};

// The keyring of the user's session (one per process).
SecretStore& system_secret_store();

}  // namespace platform
