/*
 * Implements the keyring on a map behind one mutex. Each call takes the lock and then looks at the
 * failure switch, so a switch set from another thread applies to whole calls and a failing call
 * returns before it touches the map.
 */
#include "app/platform/secret_store_memory.h"

namespace platform {
namespace {

engine::Error unavailable() { return engine::Error{kSecretStoreFailed, "the test keyring is set to fail"}; }

}  // namespace

engine::Result<std::optional<std::string>> MemorySecretStore::read(std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  if (failing_) return unavailable();
  auto it = items_.find({std::string(service), std::string(account)});
  // A missing item is a success that holds nullopt, which the caller can tell from the error
  // above.
  if (it == items_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

engine::Status MemorySecretStore::write(std::string_view service, std::string_view account, std::string_view bytes) {
  std::lock_guard lock(mutex_);
  if (failing_) return unavailable();
  items_[{std::string(service), std::string(account)}] = std::string(bytes);
  return engine::Ok{};
}

engine::Status MemorySecretStore::remove(std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  if (failing_) return unavailable();
  // Erasing an absent key does nothing, so a second remove succeeds too.
  items_.erase({std::string(service), std::string(account)});
  return engine::Ok{};
}

void MemorySecretStore::set_failing(bool failing) {
  std::lock_guard lock(mutex_);
  failing_ = failing;
}

}  // namespace platform
