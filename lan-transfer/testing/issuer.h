// A stand-in for the account service in tests, the peer executable and the
// benchmark: a P-256 signing key that signs membership tokens.
//
//   testing::Issuer issuer;                         // fresh service key
//   auto id = issuer.identity(*new_key());          // valid membership for a day
//   Trust trust = issuer.trust();
#pragma once

#include <string>
#include <string_view>

#include "lan-transfer/identity.h"
#include "lan-transfer/strict_json.h"

namespace lan_transfer::testing {

inline constexpr const char* kAccount = "0123456789abcdef0123456789abcdef";
inline constexpr const char* kEnvironment = "sandbox";

class Issuer {
 public:
  Issuer();  // a fresh service key
  // A given service key, signing for the account in the environment.
  explicit Issuer(const Bytes& pkcs8, std::string account = kAccount, std::string environment = kEnvironment);
  const Bytes& key() const { return key_; }  // PKCS#8 DER
  const Bytes& public_point() const { return point_; }

  // 64-byte fixed-form signature (r then s) over the bytes.
  Bytes sign(std::string_view message) const;
  // The same signature in DER form, as other libraries write it.
  Bytes sign_der(std::string_view message) const;
  // Base64(payload) "." Base64(signature over payload).
  std::string token_over(std::string_view payload) const;
  std::string token(const Json& membership) const { return token_over(membership.dump()); }

  // A membership for the TLS key id: valid from `issued_at` for a day.
  Json membership(std::string_view tls_key_id, std::uint64_t issued_at, std::string_view platform = "linux") const;
  Trust trust(std::uint64_t minimum_time = 0) const;
  // An identity for the TLS key with a membership issued now.
  Result<Identity> identity(const Bytes& tls_key, std::string_view platform = "linux") const;

 private:
  Bytes key_;
  Bytes point_;
  std::string account_;
  std::string environment_;
};

}  // namespace lan_transfer::testing
