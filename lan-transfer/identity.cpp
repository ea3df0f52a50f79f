/*
 * Binds a P-256 TLS key to a signed membership token and lets two devices authenticate each other
 * with it over TLS 1.3. A PKCS#8 key yields its public point, the token is checked against that
 * point, and a self-signed certificate then carries the token in an extension. The TLS contexts
 * built from this identity install a callback that takes the token out of the peer's certificate
 * and runs the same token check with the peer's key. OpenSSL objects live in owning pointers, so
 * an early return releases them. State that outlasts a call sits in the TLS context and its
 * private copy of the trust.
 */
#include "lan-transfer/identity.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>

#include "lan-transfer/base64url.h"
#include "lan-transfer/strict_json.h"

namespace lan_transfer {
namespace {

// The free function is a template argument, so the deleter holds no state. unique_ptr calls it
// only for a non-null pointer, so a failed OpenSSL allocation needs no special care.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Object = std::unique_ptr<ASN1_OBJECT, Deleter<ASN1_OBJECT, ASN1_OBJECT_free>>;
using Octets = std::unique_ptr<ASN1_OCTET_STRING, Deleter<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;
using Signature = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, ECDSA_SIG_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Pkcs8 = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Deleter<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>;

Error refuse(std::string detail) { return fail(codes::authentication, std::move(detail)); }

constexpr std::string_view kPlatforms[] = {"ios", "macos", "windows", "android", "linux"};

bool known_platform(std::string_view p) {
  for (auto name : kPlatforms) {
    if (p == name) return true;
  }
  return false;
}

Key load_private(std::span<const std::uint8_t> pkcs8) {
  const unsigned char* p = pkcs8.data();
  Pkcs8 info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(pkcs8.size())));
  // d2i moves p past what it parsed. Unless p ends exactly at the end of the input, extra bytes
  // follow the key and it is refused.
  if (!info || p != pkcs8.data() + pkcs8.size()) return nullptr;
  Key key(EVP_PKCS82PKEY(info.get()));
  if (!key || !EVP_PKEY_is_a(key.get(), "EC")) return nullptr;
  char group[32] = {};
  if (!EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, nullptr) ||
      std::string_view(group) != "prime256v1") {
    return nullptr;
  }
  return key;
}

// A verification key from a 65-byte uncompressed P-256 point.
Key load_public(std::span<const std::uint8_t> point) {
  // One form byte 0x04 plus two 32-byte coordinates make 65 bytes. The size test runs first, so
  // point[0] is never read from an empty span.
  if (point.size() != 65 || point[0] != 0x04) return nullptr;
  KeyContext ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0) return nullptr;
  // A writable array, because the OSSL_PARAM constructor takes a non-const char pointer. The size
  // 0 passed with it makes OpenSSL measure the string itself.
  char group[] = "prime256v1";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<std::uint8_t*>(point.data()), point.size()),
      OSSL_PARAM_construct_end()};
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params) <= 0) return nullptr;
  return Key(key);
}

// Verifies a fixed-form signature (r then s, 32 bytes each) over `message`.
bool verify_fixed(const Key& key, std::span<const std::uint8_t> message, std::span<const std::uint8_t> rs) {
  // The halves are read at fixed offsets 0 and 32, so any other length must stop here. The pair is
  // then re-encoded as DER, the form EVP_DigestVerify expects for ECDSA.
  if (rs.size() != 64) return false;
  Signature sig(ECDSA_SIG_new());
  BIGNUM* r = BN_bin2bn(rs.data(), 32, nullptr);
  BIGNUM* s = BN_bin2bn(rs.data() + 32, 32, nullptr);
  // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds. On any failure here they are
  // still ours and must be freed; BN_free accepts null.
  if (!sig || !r || !s || !ECDSA_SIG_set0(sig.get(), r, s)) {
    BN_free(r);
    BN_free(s);
    return false;
  }
  // A null der makes i2d allocate the buffer. No return may come between a successful encoding and
  // the OPENSSL_free below, or the buffer leaks.
  unsigned char* der = nullptr;
  const int der_length = i2d_ECDSA_SIG(sig.get(), &der);
  if (der_length <= 0) return false;
  DigestContext md(EVP_MD_CTX_new());
  const bool ok =
      md && EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
      EVP_DigestVerify(md.get(), der, static_cast<std::size_t>(der_length), message.data(), message.size()) == 1;
  OPENSSL_free(der);
  return ok;
}

// Returns nothing unless the payload is an object with all nine members present and of the right
// type, and no others. What the values mean is left to Trust::verify.
std::optional<Membership> read_membership(std::string_view payload) {
  auto value = strict_json::parse(payload);
  if (!value || !value->is_object() ||
      !strict_json::only_members(*value, {"kind", "version", "environment", "account_id", "device_key_id", "tls_key_id",
                                          "platform", "issued_at", "expires_at"})) {
    return std::nullopt;
  }
  Membership m;
  auto kind = strict_json::string_member(*value, "kind");
  // The limit of 255 keeps the later cast to uint8_t exact. Without it, version 257 would be cut
  // to 1 and pass as the supported version.
  auto version = strict_json::unsigned_member(*value, "version", 255);
  auto environment = strict_json::string_member(*value, "environment");
  auto account = strict_json::string_member(*value, "account_id");
  auto device = strict_json::string_member(*value, "device_key_id");
  auto tls = strict_json::string_member(*value, "tls_key_id");
  auto platform = strict_json::string_member(*value, "platform");
  auto issued = strict_json::unsigned_member(*value, "issued_at", UINT64_MAX);
  auto expires = strict_json::unsigned_member(*value, "expires_at", UINT64_MAX);
  if (!kind || !version || !environment || !account || !device || !tls || !platform || !issued || !expires) {
    return std::nullopt;
  }
  m.kind = std::move(*kind);
  m.version = static_cast<std::uint8_t>(*version);
  m.environment = std::move(*environment);
  m.account_id = std::move(*account);
  m.device_key_id = std::move(*device);
  m.tls_key_id = std::move(*tls);
  m.platform = std::move(*platform);
  m.issued_at = *issued;
  m.expires_at = *expires;
  return m;
}

std::optional<std::int64_t> unix_seconds(const ASN1_TIME* time) {
  std::tm tm{};
  // ASN1_TIME_to_tm reads a null time as the current time, so null has to be refused first.
  if (time == nullptr || ASN1_TIME_to_tm(time, &tm) != 1) return std::nullopt;
  // timegm takes the fields as UTC; mktime would shift the result by the machine's time zone.
  return static_cast<std::int64_t>(timegm(&tm));
}

Result<Bytes> der_of(X509* certificate) {
  unsigned char* der = nullptr;
  const int length = i2d_X509(certificate, &der);
  if (length <= 0) return refuse("the certificate cannot be encoded");
  Bytes out(der, der + length);
  OPENSSL_free(der);
  return out;
}

// Builds the self-signed certificate of the profile: empty names, one DNS
// name, a validity far wider than any token's, the token in its extension.
Result<Bytes> build_certificate(EVP_PKEY* key, std::string_view token) {
  Certificate x(X509_new());
  if (!x || X509_set_version(x.get(), X509_VERSION_3) != 1) return refuse("no certificate");
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return refuse("no random serial");
  // With the top bit clear, DER needs no leading zero byte to keep the number positive, so the
  // serial takes at most 16 bytes.
  serial[0] &= 0x7F;
  BIGNUM* serial_number = BN_bin2bn(serial, sizeof serial, nullptr);
  // The value is written into the certificate's own serial field. The BIGNUM is only a temporary
  // and is freed whether or not this worked.
  const bool serial_set = serial_number && BN_to_ASN1_INTEGER(serial_number, X509_get_serialNumber(x.get()));
  BN_free(serial_number);
  if (!serial_set) return refuse("no serial number");
  // The X509 variant stores years 1950 to 2049 as UTCTime, as certificates require, so 1975 is
  // converted while 4096 stays GeneralizedTime.
  if (ASN1_TIME_set_string_X509(X509_getm_notBefore(x.get()), "19750101000000Z") != 1 ||
      ASN1_TIME_set_string_X509(X509_getm_notAfter(x.get()), "40960101000000Z") != 1 ||
      X509_set_pubkey(x.get(), key) != 1) {
    return refuse("the certificate's validity or key cannot be set");
  }
  // Issuer and subject stay the empty names X509_new gives.
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  // Issuer and subject are the same certificate because it signs itself.
  X509V3_set_ctx(&v3, x.get(), x.get(), nullptr, nullptr, 0);
  // With an empty subject the alternative name is critical.
  Extension san(X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "critical,DNS:kiv-handoff.local"));
  // The 1 accepts only the dotted number form, not a registered name. The reader builds its object
  // from the same constant, so both sides agree on the extension.
  Object oid(OBJ_txt2obj(kTokenExtensionOid, 1));
  Octets value(ASN1_OCTET_STRING_new());
  if (!san || !oid || !value ||
      ASN1_OCTET_STRING_set(value.get(), reinterpret_cast<const unsigned char*>(token.data()),
                            static_cast<int>(token.size())) != 1) {
    return refuse("the certificate's extensions cannot be built");
  }
  // The octet string holds the token text itself, with no inner ASN.1 type. X509_add_ext stores a
  // copy, so both extension pointers still own and free theirs.
  Extension carrier(X509_EXTENSION_create_by_OBJ(nullptr, oid.get(), 0, value.get()));
  if (!carrier || X509_add_ext(x.get(), san.get(), -1) != 1 || X509_add_ext(x.get(), carrier.get(), -1) != 1) {
    return refuse("the certificate's extensions cannot be added");
  }
  // Signing comes last: the signature covers validity, key and extensions, and a later change to
  // any of them would invalidate it.
  if (X509_sign(x.get(), key, EVP_sha256()) <= 0) return refuse("the certificate cannot be signed");
  return der_of(x.get());
}

// The verifier of both sides: the peer's end-entity certificate alone, its
// token checked against the trust at this moment; a chain with an
// intermediate is refused.
int verify_peer(X509_STORE_CTX* store, void* arg) {
  const auto* trust = static_cast<const Trust*>(arg);
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(store);
  int others = 0;
  for (int i = 0; sent != nullptr && i < sk_X509_num(sent); ++i) {
    // The peer's list can include the leaf itself, so only certificates that differ from it count.
    // A leaf sent with one issuer gives others = 1 and is refused.
    if (X509_cmp(sk_X509_value(sent, i), leaf) != 0) ++others;
  }
  bool ok = false;
  if (leaf != nullptr && others == 0) {
    auto der = der_of(leaf);
    // The clock is read inside the callback, so a token that expired after the context was built
    // is refused at the next handshake.
    ok = der && trust->certificate(*der, now()).ok();
  }
  if (!ok) X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
  return ok ? 1 : 0;
}

}  // namespace

// The body runs before members are destroyed, so this reference to the context is dropped while
// the trust its verifier points to still exists.
TlsConfig::~TlsConfig() { SSL_CTX_free(context_); }

// Works from cheap to costly: size and shape, Base64, signature, and only then the JSON, so
// unsigned text never reaches the parser. After that come the claims and the time.
Result<Membership> Trust::verify(std::string_view token, std::span<const std::uint8_t> key, std::uint64_t time) const {
  if (token.size() > kMaxTokenBytes) return refuse("the token is longer than 4096 bytes");
  if (key.size() != 65 || key[0] != 0x04) return refuse("the public key is no uncompressed P-256 point");
  const auto dot = token.find('.');
  if (dot == std::string_view::npos) return refuse("the token has no signature");
  auto payload = base64url::decode(token.substr(0, dot));
  auto signature = base64url::decode(token.substr(dot + 1));
  if (!payload || !signature) return refuse("the token is not URL-safe Base64");
  Key service = load_public(signing_key);
  // The signature covers the decoded payload bytes, not their Base64 text as in a JWT.
  if (!service || !verify_fixed(service, *payload, *signature)) return refuse("the token's signature is bad");
  auto m = read_membership({reinterpret_cast<const char*>(payload->data()), payload->size()});
  if (!m) return refuse("the membership is malformed");
  // Environment and account must match the trust and also be well formed, so a trust with a
  // misspelt value accepts nothing. Comparing key_id(key) with tls_key_id ties the token to the
  // presented key; a copied token fails with another key.
  if (m->kind != "kiv-local-handoff" || m->version != 1 || m->environment != environment ||
      m->account_id != account_id || (m->environment != "sandbox" && m->environment != "production") ||
      !hex_id(m->account_id) || !encoded_id(m->device_key_id) || key_id(key) != m->tls_key_id ||
      !known_platform(m->platform)) {
    return refuse("the membership is not one this device accepts");
  }
  const std::uint64_t t = std::max(time, minimum_time);
  // Stops at UINT64_MAX instead of wrapping to a small number, which would refuse every normal
  // issue time.
  const std::uint64_t latest_issue = t > UINT64_MAX - kMaxClockAhead ? UINT64_MAX : t + kMaxClockAhead;
  // The order matters: once issued_at < expires_at is known, the subtraction cannot wrap. Expiry
  // is exclusive and the clock allowance inclusive: at t = 1000, expires_at 1000 and issued_at
  // 1301 are refused, while 1001 and 1300 pass.
  if (m->issued_at >= m->expires_at || m->expires_at - m->issued_at > kMaxTokenLifetime || t >= m->expires_at ||
      m->issued_at > latest_issue) {
    return refuse("the membership is not valid now");
  }
  return std::move(*m);
}

Result<Membership> Trust::certificate(std::span<const std::uint8_t> der, std::uint64_t time) const {
  if (der.empty() || der.size() > kMaxCertificateBytes) return refuse("the certificate is empty or too large");
  const unsigned char* p = der.data();
  Certificate x(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  if (!x || p != der.data() + der.size()) return refuse("not one X.509 certificate");
  // Signed, because a certificate date can lie before 1970. Capping at INT64_MAX first keeps a
  // huge time from turning negative in the cast.
  const std::int64_t t = static_cast<std::int64_t>(std::min<std::uint64_t>(std::max(time, minimum_time), INT64_MAX));
  auto not_before = unix_seconds(X509_get0_notBefore(x.get()));
  auto not_after = unix_seconds(X509_get0_notAfter(x.get()));
  // Both ends are inclusive here, unlike the token's expiry.
  if (!not_before || !not_after || *not_before > t || t > *not_after) {
    return refuse("the certificate is outside its validity");
  }
  Object oid(OBJ_txt2obj(kTokenExtensionOid, 1));
  if (!oid) return refuse("no token extension object");
  const ASN1_OCTET_STRING* token = nullptr;
  int carriers = 0;
  // The loop does not stop at the first match, since a second token extension must be noticed and
  // refused. The token pointer refers into x and is valid only while x lives.
  for (int i = 0; i < X509_get_ext_count(x.get()); ++i) {
    X509_EXTENSION* ext = X509_get_ext(x.get(), i);
    if (OBJ_cmp(X509_EXTENSION_get_object(ext), oid.get()) == 0) {
      ++carriers;
      token = X509_EXTENSION_get_data(ext);
    }
  }
  if (carriers != 1 || token == nullptr) return refuse("the certificate does not carry exactly one token");
  const std::string_view text(reinterpret_cast<const char*>(ASN1_STRING_get0_data(token)),
                              static_cast<std::size_t>(ASN1_STRING_length(token)));
  if (!strict_json::valid_utf8(text)) return refuse("the token is not UTF-8");
  // For an EC key these bits are the encoded point itself, just what verify hashes for the key id.
  // A compressed point or an RSA key fails its 65-byte and 0x04 test.
  const ASN1_BIT_STRING* bits = X509_get0_pubkey_bitstr(x.get());
  if (bits == nullptr) return refuse("the certificate has no public key");
  // Passes the caller's time unchanged, because verify applies minimum_time itself.
  return verify(text, {ASN1_STRING_get0_data(bits), static_cast<std::size_t>(ASN1_STRING_length(bits))}, time);
}

Result<Bytes> new_key() {
  // OpenSSL reports this curve as prime256v1, the name load_private compares with.
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!key) return fail(codes::unavailable, "no P-256 key could be generated");
  Pkcs8 info(EVP_PKEY2PKCS8(key.get()));
  unsigned char* der = nullptr;
  const int length = info ? i2d_PKCS8_PRIV_KEY_INFO(info.get(), &der) : 0;
  if (length <= 0) return fail(codes::unavailable, "the key cannot be encoded");
  Bytes out(der, der + length);
  // Wipes the private key bytes before releasing them; a plain free would leave them in the heap.
  OPENSSL_clear_free(der, static_cast<std::size_t>(length));
  return out;
}

Result<Bytes> public_key(std::span<const std::uint8_t> pkcs8) {
  Key key = load_private(pkcs8);
  if (!key) return refuse("not a PKCS#8 P-256 key");
  Bytes point(65);
  std::size_t length = 0;
  if (EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point.data(), point.size(),
                                      &length) != 1 ||
      length != 65 || point[0] != 0x04) {
    return refuse("the public point cannot be read");
  }
  return point;
}

// Hashes the whole encoded point, form byte included. The 256 bits of the digest at 6 bits per
// character give 43 characters without padding.
std::string key_id(std::span<const std::uint8_t> key) {
  std::uint8_t digest[32];
  unsigned int length = 0;
  EVP_Digest(key.data(), key.size(), digest, &length, EVP_sha256(), nullptr);
  return base64url::encode({digest, 32});
}

bool encoded_id(std::string_view text) {
  if (text.size() != 43) return false;
  auto bytes = base64url::decode(text);
  return bytes && bytes->size() == 32;
}

bool hex_id(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// time() reports failure as -1, which becomes 0 here. Trust's checks then fall back on
// minimum_time, if one is set.
std::uint64_t now() {
  const std::time_t t = std::time(nullptr);
  return t < 0 ? 0 : static_cast<std::uint64_t>(t);
}

Result<Identity> identity(std::span<const std::uint8_t> pkcs8, std::string_view token, const Trust& trust) {
  auto point = public_key(pkcs8);
  if (!point) return point.error();
  // Checking our own token first gives an early error instead of a certificate that peers with the
  // same trust would refuse. It also caps the token at 4096 bytes before it goes into the
  // certificate.
  auto membership = trust.verify(token, *point, now());
  if (!membership) return membership.error();
  Key key = load_private(pkcs8);
  if (!key) return refuse("the key cannot be loaded for signing");
  auto certificate = build_certificate(key.get(), token);
  if (!certificate) return certificate.error();
  return Identity{Bytes(pkcs8.begin(), pkcs8.end()), std::move(*certificate), std::move(*membership)};
}

Result<Configurations> configurations(const Identity& identity, const Trust& trust) {
  Configurations out;
  for (const bool server : {true, false}) {
    SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
    if (ctx == nullptr) return refuse("no TLS context");
    // The config owns ctx from here on, so the returns below free it. It holds its own copy of the
    // trust: later changes to the caller's trust need new configurations. make_shared could not
    // reach the private constructor.
    std::shared_ptr<const TlsConfig> config(new TlsConfig(ctx, std::make_unique<Trust>(trust)));
    const unsigned char* cert = identity.certificate.data();
    Certificate x(d2i_X509(nullptr, &cert, static_cast<long>(identity.certificate.size())));
    Key key = load_private(identity.key);
    // Setting minimum and maximum to the same version leaves TLS 1.3 as the only choice. The
    // context takes its own references to certificate and key, so x and key may be released after
    // each round.
    if (!x || !key || SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION) != 1 ||
        SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION) != 1 || SSL_CTX_use_certificate(ctx, x.get()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx, key.get()) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
      return refuse("the TLS configuration cannot be built");
    }
    // No resumption: every connection is a full handshake through the verifier.
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
    // In TLS 1.3 SSL_OP_NO_TICKET only changes the kind of ticket a server sends; a count of zero
    // is what stops them.
    if (server && SSL_CTX_set_num_tickets(ctx, 0) != 1) return refuse("tickets cannot be switched off");
    // Without the second flag the server would let in a client that sends no certificate, and the
    // verifier would never run.
    SSL_CTX_set_verify(ctx, server ? SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT : SSL_VERIFY_PEER, nullptr);
    // Replaces OpenSSL's whole chain check with verify_peer. The context keeps a bare pointer to
    // the trust, so the TlsConfig must outlive every handshake made with it.
    SSL_CTX_set_cert_verify_callback(ctx, verify_peer, config->verifier_trust_.get());
    (server ? out.server : out.client) = std::move(config);
  }
  return out;
}

}  // namespace lan_transfer
