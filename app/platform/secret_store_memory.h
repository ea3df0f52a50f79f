// A SecretStore that keeps its items in memory: the keyring of tests. It can
// be told to fail every call, as a keyring that does not answer.
#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "app/platform/secret_store.h"

namespace platform {

class MemorySecretStore : public SecretStore {
 public:
  engine::Result<std::optional<std::string>> read(std::string_view service, std::string_view account) override;
  engine::Status write(std::string_view service, std::string_view account, std::string_view bytes) override;
  engine::Status remove(std::string_view service, std::string_view account) override;

  // While set, every call fails with kSecretStoreFailed and changes nothing.
  void set_failing(bool failing);

 private:
  std::mutex mutex_;
  bool failing_ = false;
  std::map<std::pair<std::string, std::string>, std::string> items_;
};

}  // namespace platform
