/*
 * Makes signed membership tokens and the Trust that goes with them. identity builds a membership
 * for the TLS key's id, token serialises it, and token_over signs those exact bytes and joins them
 * to the signature. trust carries the same account, environment and public point that the issuer
 * signs for. sign converts the DER output of sign_der to fixed form, and the private key is loaded
 * anew for each signature.
 */
#include "lan-transfer/testing/issuer.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdlib>

#include "lan-transfer/base64url.h"

namespace lan_transfer::testing {
namespace {

// The caller owns the returned key and must free it. A key that cannot be read ends the process,
// so callers need no null check.
EVP_PKEY* load(const Bytes& pkcs8) {
  const unsigned char* p = pkcs8.data();
  PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(pkcs8.size()));
  EVP_PKEY* key = info ? EVP_PKCS82PKEY(info) : nullptr;
  PKCS8_PRIV_KEY_INFO_free(info);
  if (key == nullptr) std::abort();
  return key;
}

}  // namespace

Issuer::Issuer() : Issuer(*new_key()) {}

Issuer::Issuer(const Bytes& pkcs8, std::string account, std::string environment)
    : key_(pkcs8), point_(*public_key(pkcs8)), account_(std::move(account)), environment_(std::move(environment)) {}

Bytes Issuer::sign_der(std::string_view message) const {
  EVP_PKEY* key = load(key_);
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  std::size_t length = 0;
  EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key);
  // Without an output buffer this call yields just the maximum length. The DER form varies in
  // size, so the second call reports the real length and the buffer is cut to it.
  EVP_DigestSign(md, nullptr, &length, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  Bytes der(length);
  EVP_DigestSign(md, der.data(), &length, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  der.resize(length);
  EVP_MD_CTX_free(md);
  EVP_PKEY_free(key);
  return der;
}

Bytes Issuer::sign(std::string_view message) const {
  const Bytes der = sign_der(message);
  const unsigned char* p = der.data();
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size()));
  Bytes rs(64);
  // Padding to 32 bytes keeps s at offset 32 even when r has leading zero bytes.
  BN_bn2binpad(ECDSA_SIG_get0_r(sig), rs.data(), 32);
  BN_bn2binpad(ECDSA_SIG_get0_s(sig), rs.data() + 32, 32);
  ECDSA_SIG_free(sig);
  return rs;
}

std::string Issuer::token_over(std::string_view payload) const {
  const Bytes signature = sign(payload);
  return base64url::encode({reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()}) + "." +
         base64url::encode(signature);
}

Json Issuer::membership(std::string_view tls_key_id, std::uint64_t issued_at, std::string_view platform) const {
  Json m = Json::object();
  m["kind"] = "kiv-local-handoff";
  m["version"] = 1;
  m["environment"] = environment_;
  m["account_id"] = account_;
  m["device_key_id"] = std::string(43, 'A');
  m["tls_key_id"] = tls_key_id;
  m["platform"] = platform;
  m["issued_at"] = issued_at;
  m["expires_at"] = issued_at + 86400;
  return m;
}

Trust Issuer::trust(std::uint64_t minimum_time) const { return Trust{environment_, account_, point_, minimum_time}; }

Result<Identity> Issuer::identity(const Bytes& tls_key, std::string_view platform) const {
  auto point = public_key(tls_key);
  if (!point) return point.error();
  return lan_transfer::identity(tls_key, token(membership(key_id(*point), now(), platform)), trust());
}

}  // namespace lan_transfer::testing
