// Device identity and trust: the TLS key, the membership token the account
// service signs for it, the self-signed certificate that carries the token,
// and the TLS 1.3 configurations whose verifier checks the other side's
// token on every connection.
//
//   auto key = new_key();                                   // PKCS#8 DER
//   auto id = identity(*key, token, trust);                 // checks the token
//   auto tls = configurations(std::move(*id), trust);       // server + client
//   auto who = trust.certificate(peer_der, now());          // the peer's Membership
//
// Every check failure is "handoff.authentication"; only a key that cannot be
// generated is "handoff.unavailable". Nothing is cached: TLS session tickets
// and the session cache are off on both sides, so every connection runs the
// verifier at that moment's time. All functions are pure functions of their
// arguments and the clock and may run on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lan-transfer/codes.h"

struct ssl_ctx_st;

namespace lan_transfer {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kMaxTokenBytes = 4096;
inline constexpr std::size_t kMaxCertificateBytes = 16384;
inline constexpr std::uint64_t kMaxTokenLifetime = 2592000;  // 30 days
inline constexpr std::uint64_t kMaxClockAhead = 300;         // issued up to 5 minutes ahead
inline constexpr const char* kTokenExtensionOid = "1.3.6.1.4.1.57264.13.1";
inline constexpr const char* kServerName = "kiv-handoff.local";

// What the account service says about one device and its TLS key.
struct Membership {
  std::string kind;           // "kiv-local-handoff"
  std::uint8_t version = 0;   // 1
  std::string environment;    // "production" or "sandbox"
  std::string account_id;     // 32 lower-case hexadecimal digits
  std::string device_key_id;  // 43 Base64 characters
  std::string tls_key_id;     // key_id of the TLS key the token is bound to
  std::string platform;       // "ios", "macos", "windows", "android" or "linux"
  std::uint64_t issued_at = 0;
  std::uint64_t expires_at = 0;
};

// What this device accepts from peers.
struct Trust {
  std::string environment;
  std::string account_id;
  Bytes signing_key;  // the account service's 65-byte uncompressed P-256 point
  // A trusted server time: checks never use an earlier time, so a clock set
  // back does not revive an expired token.
  std::uint64_t minimum_time = 0;

  // The membership of a token bound to `public_key` (65-byte point) at `time`.
  Result<Membership> verify(std::string_view token, std::span<const std::uint8_t> public_key, std::uint64_t time) const;
  // The membership carried by a DER certificate, bound to its key, at `time`.
  Result<Membership> certificate(std::span<const std::uint8_t> der, std::uint64_t time) const;
};

// What a node presents.
struct Identity {
  Bytes key;          // PKCS#8 DER
  Bytes certificate;  // DER
  Membership membership;
};

// A fresh P-256 TLS key as PKCS#8 DER.
Result<Bytes> new_key();
// The 65-byte uncompressed public point of a PKCS#8 P-256 key.
Result<Bytes> public_key(std::span<const std::uint8_t> pkcs8);
// SHA-256 of the public point in URL-safe Base64: 43 characters.
std::string key_id(std::span<const std::uint8_t> public_key);
// 43 Base64 characters that decode to 32 bytes.
bool encoded_id(std::string_view text);
// Exactly 32 characters 0-9, a-f.
bool hex_id(std::string_view text);
// Unix time in whole seconds; 0 when the clock reads before 1970.
std::uint64_t now();

// Checks the token for the key and builds the self-signed certificate.
Result<Identity> identity(std::span<const std::uint8_t> pkcs8, std::string_view token, const Trust& trust);

struct Configurations;

// A TLS 1.3 configuration built from an identity; shared by every
// connection of a node and read-only after construction.
class TlsConfig {
 public:
  ~TlsConfig();
  TlsConfig(const TlsConfig&) = delete;
  TlsConfig& operator=(const TlsConfig&) = delete;
  ssl_ctx_st* context() const { return context_; }

 private:
  friend Result<Configurations> configurations(const Identity& identity, const Trust& trust);
  TlsConfig(ssl_ctx_st* context, std::unique_ptr<Trust> trust) : context_(context), verifier_trust_(std::move(trust)) {}
  ssl_ctx_st* context_;
  std::unique_ptr<Trust> verifier_trust_;  // what the context's verifier checks against
};

struct Configurations {
  std::shared_ptr<const TlsConfig> server;  // demands and checks a client certificate
  std::shared_ptr<const TlsConfig> client;  // checks the server, presents the same certificate
};

Result<Configurations> configurations(const Identity& identity, const Trust& trust);

}  // namespace lan_transfer
