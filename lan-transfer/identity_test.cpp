/*
 * Tests token checks, certificate checks and the text helpers against tokens from a test issuer.
 * Each case starts from a good membership or certificate and usually changes one thing, often by a
 * single second or byte, so a wrong result points to one rule. Token cases pass a fixed time to
 * the check, while certificate cases use the real clock because building an identity reads it. The
 * last test reads a generated certificate with the openssl command, as a second opinion
 * independent of this reader.
 */
#include "lan-transfer/identity.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>

#include "lan-transfer/base64url.h"
#include "lan-transfer/testing/issuer.h"
#include "lan-transfer/testing/peer_process.h"

namespace lan_transfer {
namespace {

using testing::Issuer;

constexpr std::uint64_t T = 1800000000;

// Members are initialised in declaration order, and each one is computed from the one before: key,
// point, key id. Reordering them would read an uninitialised member.
struct Fixture {
  Issuer issuer;
  Bytes tls_key = *new_key();
  Bytes point = *public_key(tls_key);
  std::string kid = key_id(point);
};

TEST(Identity, KeyIdsAndTextChecks) {
  Fixture f;
  EXPECT_EQ(f.point.size(), 65u);
  EXPECT_EQ(f.point[0], 0x04);
  EXPECT_EQ(f.kid.size(), 43u);
  EXPECT_TRUE(encoded_id(f.kid));
  // 44 characters, refused by length. The next case keeps 43 characters but ends in padding, so it
  // gets past the length test and must fail in the decoder.
  EXPECT_FALSE(encoded_id(f.kid + "A"));
  EXPECT_FALSE(encoded_id(f.kid.substr(0, 42) + "="));
  EXPECT_TRUE(hex_id(testing::kAccount));
  EXPECT_FALSE(hex_id("0123456789ABCDEF0123456789abcdef"));
  // Only 31 digits, one short.
  EXPECT_FALSE(hex_id("0123456789abcdef0123456789abcde"));
  EXPECT_EQ(public_key(Bytes{1, 2, 3}).error().code, codes::authentication);
  EXPECT_GT(now(), 1700000000u);
}

TEST(Identity, TokenChecks) {
  Fixture f;
  const Issuer& is = f.issuer;
  // The token builders are plain function pointers, so their lambdas capture nothing and get the
  // fixture as an argument. Cases that leave out the times run at T with no minimum time.
  struct Case {
    const char* name;
    // Builds the token from a membership issued at T - 100 for a day.
    std::string (*token)(const Fixture&, Json);
    bool ok;
    std::uint64_t time = T;
    std::uint64_t minimum_time = 0;
  };
  auto signed_json = [](const Fixture& fx, Json m) { return fx.issuer.token(m); };
  Case cases[] = {
      {"good", signed_json, true},
      {"lifetime 2592000",
       [](const Fixture& fx, Json m) {
         // Exactly the longest lifetime allowed; the next case is one second longer and must fail.
         m["expires_at"] = m["issued_at"].get<std::uint64_t>() + 2592000;
         return fx.issuer.token(m);
       },
       true},
      {"lifetime 2592001",
       [](const Fixture& fx, Json m) {
         m["expires_at"] = m["issued_at"].get<std::uint64_t>() + 2592001;
         return fx.issuer.token(m);
       },
       false},
      {"issued at T+300",
       [](const Fixture& fx, Json m) {
         // 300 seconds ahead is the last accepted issue time, as latest_issue is T + 300.
         m["issued_at"] = T + 300, m["expires_at"] = T + 1000;
         return fx.issuer.token(m);
       },
       true},
      {"issued at T+301",
       [](const Fixture& fx, Json m) {
         m["issued_at"] = T + 301, m["expires_at"] = T + 1000;
         return fx.issuer.token(m);
       },
       false},
      {"expires at T",
       [](const Fixture& fx, Json m) {
         // Expiry is exclusive, so a token that expires at T is already refused at T, while T + 1
         // still passes.
         m["expires_at"] = T;
         return fx.issuer.token(m);
       },
       false},
      {"expires at T+1",
       [](const Fixture& fx, Json m) {
         m["expires_at"] = T + 1;
         return fx.issuer.token(m);
       },
       true},
      {"issued at expiry",
       [](const Fixture& fx, Json m) {
         // T + 5 is within the clock allowance and not yet expired, so only the rule that issue
         // comes before expiry can refuse this.
         m["issued_at"] = T + 5, m["expires_at"] = T + 5;
         return fx.issuer.token(m);
       },
       false},
      // The clock was set back below the trusted time: the token expired at
      // the trusted time stays refused, though the clock says it is valid.
      {"clock behind minimum_time",
       [](const Fixture& fx, Json m) {
         // At the clock's T - 10000 the token would be valid, but verify uses max(T - 10000, T) =
         // T, which is its expiry.
         m["issued_at"] = T - 20000, m["expires_at"] = T;
         return fx.issuer.token(m);
       },
       false, T - 10000, T},
      {"minimum_time earlier than the clock", [](const Fixture& fx, Json m) { return fx.issuer.token(m); }, true, T,
       T - 50000},
      {"padding",
       [](const Fixture& fx, Json m) {
         std::string t = fx.issuer.token(m);
         return t.insert(t.find('.'), "=");
       },
       false},
      {"standard alphabet",
       [](const Fixture& fx, Json m) {
         std::string t = fx.issuer.token(m);
         t[t.find('.') + 1] = '+';
         return t;
       },
       false},
      {"slash",
       [](const Fixture& fx, Json m) {
         std::string t = fx.issuer.token(m);
         t[3] = '/';
         return t;
       },
       false},
      {"DER signature",
       [](const Fixture& fx, Json m) {
         const std::string payload = m.dump();
         // A genuine signature in the wrong form: DER for P-256 is usually 70 to 72 bytes, and
         // verify_fixed takes only 64.
         const Bytes der = fx.issuer.sign_der(payload);
         return base64url::encode({reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()}) + "." +
                base64url::encode(der);
       },
       false},
      {"no dot",
       [](const Fixture& fx, Json m) {
         std::string t = fx.issuer.token(m);
         return t.erase(t.find('.'), 1);
       },
       false},
      {"signed by another key", [](const Fixture&, Json m) { return Issuer().token(m); }, false},
      {"4095 bytes",
       [](const Fixture& fx, Json m) {
         // Spaces after the JSON object lengthen the token without changing its members. Base64
         // turns n bytes into (4n + 2) / 3 characters; the dot and a 64-byte signature add 1 + 86
         // = 87. Here n = 3006 gives 4008 + 87 = 4095. One more byte gives 4097, so no token of
         // exactly 4096 characters exists with this signature size.
         std::string payload = m.dump();
         while ((payload.size() * 4 + 2) / 3 + 87 < 4095) payload += ' ';
         return fx.issuer.token_over(payload);
       },
       true},
      {"4097 bytes",
       [](const Fixture& fx, Json m) {
         // Correctly signed and well formed, so only the length limit can refuse it.
         std::string payload = m.dump();
         while ((payload.size() * 4 + 2) / 3 + 87 < 4097) payload += ' ';
         return fx.issuer.token_over(payload);
       },
       false},
      {"extra member",
       [](const Fixture& fx, Json m) {
         m["extra"] = 1;
         return fx.issuer.token(m);
       },
       false},
      {"member twice",
       [](const Fixture& fx, Json m) {
         std::string payload = m.dump();
         // Goes in just before the closing brace. The payload is edited as text and signed by
         // token_over, because a JSON object value cannot hold the same member twice.
         payload.insert(payload.size() - 1, R"(,"platform":"linux")");
         return fx.issuer.token_over(payload);
       },
       false},
      {"upper-case account id",
       [](const Fixture& fx, Json m) {
         // The loop below gives the trust this same spelling, so the comparison passes and only
         // hex_id can refuse it.
         m["account_id"] = "0123456789ABCDEF0123456789ABCDEF";
         return fx.issuer.token(m);
       },
       false},
      {"other account",
       [](const Fixture& fx, Json m) {
         // A well-formed id, so the refusal comes from the comparison with the trust.
         m["account_id"] = "ffffffffffffffffffffffffffffffff";
         return fx.issuer.token(m);
       },
       false},
      {"other environment",
       [](const Fixture& fx, Json m) {
         m["environment"] = "production";
         return fx.issuer.token(m);
       },
       false},
      {"version 2",
       [](const Fixture& fx, Json m) {
         m["version"] = 2;
         return fx.issuer.token(m);
       },
       false},
      {"version 1.0",
       [](const Fixture& fx, Json m) {
         // Equal to 1 in value, but only the integer form is accepted.
         m["version"] = 1.0;
         return fx.issuer.token(m);
       },
       false},
      {"kind",
       [](const Fixture& fx, Json m) {
         m["kind"] = "kiv-remote";
         return fx.issuer.token(m);
       },
       false},
      {"platform beos",
       [](const Fixture& fx, Json m) {
         m["platform"] = "beos";
         return fx.issuer.token(m);
       },
       false},
      {"platform android",
       [](const Fixture& fx, Json m) {
         m["platform"] = "android";
         return fx.issuer.token(m);
       },
       true},
      {"device key id too short",
       [](const Fixture& fx, Json m) {
         m["device_key_id"] = std::string(42, 'A');
         return fx.issuer.token(m);
       },
       false},
      {"tls key id of another key",
       [](const Fixture& fx, Json m) {
         // A well-formed id of a fresh key, so only the comparison with the presented key can
         // refuse it.
         m["tls_key_id"] = key_id(*public_key(*new_key()));
         return fx.issuer.token(m);
       },
       false},
      {"issued_at negative",
       [](const Fixture& fx, Json m) {
         m["issued_at"] = -1;
         return fx.issuer.token(m);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string token = c.token(f, is.membership(f.kid, T - 100));
    // The name of a size case doubles as its expected length, which proves that the padding loop
    // hit its target.
    if (std::string_view(c.name).ends_with(" bytes")) {
      EXPECT_EQ(std::to_string(token.size()) + " bytes", c.name);
    }
    // A new trust for each case, so the account change on the next line does not leak into later
    // ones.
    Trust trust = is.trust(c.minimum_time);
    if (std::string_view(c.name) == "upper-case account id") trust.account_id = "0123456789ABCDEF0123456789ABCDEF";
    auto m = trust.verify(token, f.point, c.time);
    EXPECT_EQ(m.ok(), c.ok);
    if (m.ok()) {
      EXPECT_EQ(m->tls_key_id, f.kid);
    } else {
      EXPECT_EQ(m.error().code, codes::authentication);
    }
  }
  // The key the token is checked against must be a 65-byte point.
  const std::string token = is.token(is.membership(f.kid, T - 100));
  // The form byte and the first coordinate, 33 bytes in all; verify refuses it by size before it
  // looks at the token.
  Bytes compressed(f.point.begin(), f.point.begin() + 33);
  compressed[0] = 0x02;
  EXPECT_FALSE(is.trust().verify(token, compressed, T).ok());
}

// Certificates of other shapes than ours, to show what the reader refuses.
Bytes certificate_with(const Bytes& pkcs8, const std::vector<std::string>& tokens, std::size_t filler = 0) {
  const unsigned char* p = pkcs8.data();
  PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(pkcs8.size()));
  EVP_PKEY* key = EVP_PKCS82PKEY(info);
  X509* x = X509_new();
  X509_set_version(x, X509_VERSION_3);
  ASN1_TIME_set_string_X509(X509_getm_notBefore(x), "19750101000000Z");
  ASN1_TIME_set_string_X509(X509_getm_notAfter(x), "40960101000000Z");
  X509_set_pubkey(x, key);
  // X509_add_ext copies the extension, so all three objects are freed here after each call.
  auto add = [&](const char* oid, const std::string& value) {
    ASN1_OBJECT* o = OBJ_txt2obj(oid, 1);
    ASN1_OCTET_STRING* s = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(s, reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
    X509_EXTENSION* e = X509_EXTENSION_create_by_OBJ(nullptr, o, 0, s);
    X509_add_ext(x, e, -1);
    X509_EXTENSION_free(e);
    ASN1_OCTET_STRING_free(s);
    ASN1_OBJECT_free(o);
  };
  for (const auto& t : tokens) add(kTokenExtensionOid, t);
  // A different OID from the token's, so the reader does not count it as a carrier; it only adds
  // size.
  if (filler > 0) add("1.3.6.1.4.1.57264.13.99", std::string(filler, 'f'));
  X509_sign(x, key, EVP_sha256());
  unsigned char* der = nullptr;
  const int n = i2d_X509(x, &der);
  Bytes out(der, der + n);
  OPENSSL_free(der);
  X509_free(x);
  EVP_PKEY_free(key);
  PKCS8_PRIV_KEY_INFO_free(info);
  return out;
}

TEST(Identity, CertificateChecks) {
  Fixture f;
  const Trust trust = f.issuer.trust();
  // Issued by the real clock rather than T, because identity() checks the token at now().
  const std::string token = f.issuer.token(f.issuer.membership(f.kid, now() - 10));
  auto ours = identity(f.tls_key, token, trust);
  ASSERT_TRUE(ours.ok());
  auto m = trust.certificate(ours->certificate, now());
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->tls_key_id, f.kid);
  EXPECT_EQ(m->platform, "linux");

  // A certificate of exactly `size` bytes, grown by a filler extension
  // (the signature's length varies by a byte or two, so aim again).
  auto of_size = [&](std::size_t size) {
    std::size_t filler = 1;
    Bytes der;
    for (int i = 0; i < 50; ++i) {
      der = certificate_with(f.tls_key, {token}, filler);
      if (der.size() == size) break;
      // Unsigned wrap-around makes this work in both directions: if the result is 2 bytes too
      // long, size - der.size() wraps and the sum is filler - 2. Another round is needed because
      // length fields and the signature can change size too.
      filler = filler + size - der.size();
    }
    return der;
  };
  Bytes trailing = ours->certificate;
  // The parser stops at the end of the certificate, so only the check of its end position can
  // notice this byte.
  trailing.push_back(0);
  const Bytes other_key = *new_key();
  struct Case {
    const char* name;
    Bytes der;
    bool ok;
  } cases[] = {
      {"one token, no names", certificate_with(f.tls_key, {token}), true},
      {"token twice", certificate_with(f.tls_key, {token, token}), false},
      {"no token", certificate_with(f.tls_key, {}), false},
      {"key other than the token's", certificate_with(other_key, {token}), false},
      {"16384 bytes", of_size(16384), true},
      {"16385 bytes", of_size(16385), false},
      {"a byte after the certificate", trailing, false},
      {"not DER", Bytes{0x30, 0x03, 0x02, 0x01, 0x01}, false},
      {"token not UTF-8", certificate_with(f.tls_key, {token + "\xff"}), false},
  };
  // Positions 4 and 5 are the two sized entries; a case inserted before them shifts these indexes.
  // The asserts also catch a search that used up its 50 rounds without reaching the size.
  ASSERT_EQ(cases[4].der.size(), 16384u);
  ASSERT_EQ(cases[5].der.size(), 16385u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = trust.certificate(c.der, now());
    EXPECT_EQ(r.ok(), c.ok);
    if (!r.ok()) {
      EXPECT_EQ(r.error().code, codes::authentication);
    }
  }
  // An identity needs a token for its own key.
  EXPECT_EQ(identity(other_key, token, trust).error().code, codes::authentication);
}

TEST(Identity, OurCertificateReadsWithTheOpensslTool) {
  if (system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl command not installed";
  Fixture f;
  auto ours = f.issuer.identity(f.tls_key);
  ASSERT_TRUE(ours.ok());
  const std::string path = ::testing::TempDir() + "/lan-certificate.der";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(ours->certificate.data()),
             static_cast<std::streamsize>(ours->certificate.size()));
  const std::string text = testing::run_shell("openssl x509 -inform DER -noout -text -in " + path);
  EXPECT_EQ(text.find("FAILED"), std::string::npos) << text;
  EXPECT_NE(text.find("Version: 3"), std::string::npos) << text;
  EXPECT_NE(text.find("DNS:kiv-handoff.local"), std::string::npos) << text;
  // OpenSSL has no name for this extension, so it prints the dotted number.
  EXPECT_NE(text.find("1.3.6.1.4.1.57264.13.1"), std::string::npos) << text;
  EXPECT_NE(text.find("ecdsa-with-SHA256"), std::string::npos) << text;
  EXPECT_NE(text.find("Jan  1 00:00:00 1975 GMT"), std::string::npos) << text;
  EXPECT_NE(text.find("Jan  1 00:00:00 4096 GMT"), std::string::npos) << text;
  // The curve's name appears here only if the key refers to it by name instead of spelling out its
  // parameters.
  const std::string asn1 = testing::run_shell("openssl asn1parse -inform DER -in " + path);
  EXPECT_EQ(asn1.find("FAILED"), std::string::npos) << asn1;
  EXPECT_NE(asn1.find("prime256v1"), std::string::npos) << asn1;
  // The checks after the file is written are EXPECT, not ASSERT, so a failed one still reaches
  // this clean-up.
  std::remove(path.c_str());
}

}  // namespace
}  // namespace lan_transfer
