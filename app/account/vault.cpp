/*
 * Keeps one environment's items in the system keyring and signs with its device key. Vault's read,
 * write and remove wrap the store's failures as storage errors; clock and key build on read, and
 * public_key and sign build on key. The private key is not cached, so each call fetches it from
 * the keyring again. sign never makes a key, so in a new environment public_key(true) has to come
 * first.
 */
#include "app/account/vault.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <charconv>
#include <ctime>
#include <memory>

#include "lan-transfer/base64url.h"
#include "lan-transfer/identity.h"

namespace account {
namespace {

engine::Error storage(std::string detail) { return engine::Error{kStorageUnavailable, std::move(detail)}; }

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace

engine::Result<std::uint64_t> system_clock() {
  const std::time_t t = std::time(nullptr);
  // std::time answers -1 on failure, which this catches too; cast to unsigned, a negative value
  // would become a time in the far future.
  if (t < 0) return storage("the device clock reads before 1970");
  return static_cast<std::uint64_t>(t);
}

engine::Result<std::optional<std::string>> Vault::read(std::string_view item) const {
  auto bytes = store_.read(service_, item);
  if (!bytes) return storage(bytes.error().detail);
  // An error means the keyring failed, an empty optional that the item is absent. An item of
  // exactly 16384 bytes still passes.
  if (*bytes && (*bytes)->size() > kMaxItemBytes) return storage("a keyring item is too large");
  return std::move(*bytes);
}

engine::Status Vault::write(std::string_view item, std::string_view bytes) const {
  auto done = store_.write(service_, item, bytes);
  if (!done) return storage(done.error().detail);
  return engine::Ok{};
}

engine::Status Vault::remove(std::string_view item) const {
  auto done = store_.remove(service_, item);
  if (!done) return storage(done.error().detail);
  return engine::Ok{};
}

engine::Result<std::uint64_t> Vault::clock() const {
  auto text = read("clock");
  if (!text) return text.error();
  if (!*text) return std::uint64_t{0};
  std::string_view digits = **text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint64_t seconds = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
  // from_chars accepts no "+", hence its removal above. Requiring `end` at the end of the text
  // refuses "12x", and a number too large for 64 bits fails through `error`.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    return storage("the stored clock is not a number");
  return seconds;
}

engine::Result<std::string> Vault::key(bool create) const {
  auto stored = read(kDeviceKeyItem);
  if (!stored) return stored.error();
  if (*stored) return std::move(**stored);
  if (!create) return storage("there is no device key");
  auto made = lan_transfer::new_key();
  if (!made) return storage("no device key could be made");
  std::string der(made->begin(), made->end());
  // A new key is handed out only once it is stored; otherwise a caller could use a public key
  // whose private half is lost.
  if (auto written = write(kDeviceKeyItem, der); !written) return written.error();
  return der;
}

engine::Result<Bytes> Vault::public_key(bool create) const {
  auto der = key(create);
  if (!der) return der.error();
  auto point = lan_transfer::public_key(bytes_of(*der));
  if (!point) return storage("the stored device key cannot be read");
  return std::move(*point);
}

engine::Result<Bytes> Vault::sign(std::string_view message) const {
  auto der = key(false);
  if (!der) return der.error();
  if (!lan_transfer::public_key(bytes_of(*der))) return storage("the stored device key cannot be read");
  // d2i_AutoPrivateKey advances the pointer it is given, so it gets this separate one.
  const auto* p = reinterpret_cast<const unsigned char*>(der->data());
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der->size())), EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::size_t length = 0;
  // With a null output, EVP_DigestSign only reports the largest size the signature can take.
  if (!pkey || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1)
    return storage("the device key cannot sign");
  Bytes signature(length);
  if (EVP_DigestSign(ctx.get(), signature.data(), &length, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1)
    return storage("the device key cannot sign");
  // A DER ECDSA signature varies in length, so the buffer is cut to what the second call wrote.
  signature.resize(length);
  return signature;
}

std::string encoded_public_key(const Bytes& point) { return lan_transfer::base64url::encode(point); }

std::string device_key_id(const Bytes& point) { return lan_transfer::key_id(point); }

}  // namespace account
