// The keyring items of one environment and its device key.
//
// Items are named in the environment's keyring service (account_context.h):
// "session", "clock", "active-context" (production only), "handoff-key",
// "handoff-proof", "handoff-enabled", and the device key.
//
// The device key is a P-256 key made once per environment. The system
// keyring of Linux holds secrets, not keys that it uses itself, so the
// private key is a PKCS#8 secret item ("device-key") that OpenSSL loads in
// this process to sign: unlike a key held by the keychain hardware, it can be
// read by whoever can read the user's keyring.
//
//   account::Vault vault(platform::system_secret_store(), "production");
//   auto point = vault.public_key(/*create=*/false);  // 65 bytes, first 4
//   auto der = vault.sign(message);                    // ECDSA P-256 over SHA-256, DER
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/account/account_context.h"

namespace account {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kMaxItemBytes = 16384;
inline constexpr std::string_view kDeviceKeyItem = "device-key";

// The device clock in whole Unix seconds; a clock before 1970 is an error.
using Clock = std::function<engine::Result<std::uint64_t>()>;
engine::Result<std::uint64_t> system_clock();

class Vault {
 public:
  Vault(platform::SecretStore& store, std::string environment)
      : store_(store), environment_(std::move(environment)), service_(service_name(environment_)) {}

  const std::string& environment() const { return environment_; }

  // The item's bytes, nullopt when absent; a keyring failure or more than
  // kMaxItemBytes is an error.
  engine::Result<std::optional<std::string>> read(std::string_view item) const;
  // Creates or replaces the item.
  engine::Status write(std::string_view item, std::string_view bytes) const;
  // Deletes the item; an absent one counts as deleted.
  engine::Status remove(std::string_view item) const;
  // The latest trusted time ("clock", decimal seconds with an optional
  // leading "+"), 0 when there is none.
  engine::Result<std::uint64_t> clock() const;

  // The device key's public point (65 bytes, the first 4). Without a key,
  // `create` makes and stores one; otherwise its absence is an error. A
  // stored key that cannot be read is an error and is never replaced.
  engine::Result<Bytes> public_key(bool create) const;
  // The DER ECDSA signature over SHA-256 of `message` with the existing key.
  engine::Result<Bytes> sign(std::string_view message) const;

 private:
  engine::Result<std::string> key(bool create) const;  // PKCS#8 DER

  platform::SecretStore& store_;
  std::string environment_;
  std::string service_;
};

// The device key's derived forms: the point in URL-safe Base64 without
// padding (87 characters), and its SHA-256 the same way (43 characters).
std::string encoded_public_key(const Bytes& point);
std::string device_key_id(const Bytes& point);

}  // namespace account
