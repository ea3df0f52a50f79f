// Fuzzes what the page hands the account commands and what the keyring
// gives back: any bytes, read as JSON, are either encoded as a request body
// within its limits or refused with the network code; decoded as a vault
// request or refused; and a stored session record of any shape is read or
// refused with the storage code, on a keyring in memory. A "deviceKeyId" of
// "device" stands for the keyring's own key, so that records get past the
// first check (tests/fuzz/account_input_fuzz/ holds a valid one).
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/account/account_native.h"
#include "app/account/encode.h"
#include "app/platform/secret_store_memory.h"

namespace {

platform::MemorySecretStore store;
const account::Keyring keyring{store, []() -> engine::Result<std::uint64_t> { return 1'800'000'000; }};

// The id of the device key, made on first use.
const std::string& device_key_id() {
  static const std::string id = [] {
    auto identity = account::account_native("main", account::Request{"production", "identity", {}, {}}, keyring);
    if (!identity) __builtin_trap();
    return (*identity)["deviceKeyId"].get<std::string>();
  }();
  return id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  account::Json value = account::Json::parse(std::string(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (value.is_object() && value.contains("deviceKeyId") && value["deviceKeyId"] == "device")
    value["deviceKeyId"] = device_key_id();
  const std::string text = value.is_discarded() ? std::string(reinterpret_cast<const char*>(data), size)
                                                : value.dump(-1, ' ', false, account::Json::error_handler_t::replace);
  if (!value.is_discarded()) {
    auto body = account::encode(value);
    if (body ? body->size() > account::kMaxRequestBytes : body.error().code != account::kNetworkUnavailable)
      __builtin_trap();
    (void)commands::Decode<account::Request>::from(value);
  }
  device_key_id();
  if (!store.write(account::service_name(account::kProduction), "session", text)) __builtin_trap();
  auto read = account::account_native("main", account::Request{"production", "read", {}, {}}, keyring);
  if (!read && read.error().code != account::kStorageUnavailable) __builtin_trap();
  if (!value.is_discarded()) {
    auto written = account::account_native("main", account::Request{"production", "write", value, {}}, keyring);
    if (!written && written.error().code != account::kStorageUnavailable) __builtin_trap();
  }
  return 0;
}
