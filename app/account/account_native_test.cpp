/*
 * Drives the vault commands end to end, for the most part against the system keyring, with a
 * device clock that the tests set by hand. VaultTest empties both environments before a test
 * starts; its helpers build records and challenges that pass the checks, and the tests then change
 * them in single points. The last tests leave the fixture: one decodes requests, two look at a
 * keyring that fails. Since the vault's refusals share one error code, several tests also look at
 * the stored items to see what changed.
 */
#include "app/account/account_native.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/account/handoff_vault.h"
#include "app/platform/keyring_session_testing.h"
#include "app/platform/secret_store_memory.h"
#include "lan-transfer/base64url.h"

namespace account {
namespace {

constexpr std::uint64_t kNow = 1'800'000'000;
constexpr const char* kAccountId = "0123456789abcdef0123456789abcdef";
constexpr const char* kSessionId = "fedcba9876543210fedcba9876543210";

// The vault on the real keyring, with a clock the test sets.
class VaultTest : public ::testing::Test {
 protected:
  // The clock has to go together with the device key: a clock left over without its key makes the
  // vault count as used, and identity then fails instead of making a key.
  void SetUp() override {
    TESSALINE_NEED_KEYRING();
    for (std::string_view environment : {kProduction, kSandbox})
      for (std::string_view item :
           {"session", "clock", "active-context", "device-key", "handoff-key", "handoff-proof", "handoff-enabled"})
        ASSERT_TRUE(store().remove(service_name(environment), item));
  }

  static platform::SecretStore& store() { return platform::system_secret_store(); }
  // The clock reads the member at each call, so a test moves time by assigning to now. It holds a
  // pointer to the fixture and must not outlive it.
  Keyring keyring() {
    return Keyring{store(), [this]() -> engine::Result<std::uint64_t> { return now; }};
  }
  engine::Result<Json> call(std::string_view environment, std::string method, std::optional<Json> record = {},
                            std::optional<Challenge> challenge = {}) {
    return account_native("main",
                          Request{std::string(environment), std::move(method), std::move(record), std::move(challenge)},
                          keyring());
  }
  Json identity(std::string_view environment) {
    auto answer = call(environment, "identity");
    EXPECT_TRUE(answer) << answer.error().detail;
    return answer ? *answer : Json();
  }
  // A session record of the environment's device key, trusted at `time`.
  Json record(std::string_view environment, std::uint64_t time) {
    // 43 characters, with the "." and the 32-digit session id, give a token of the required 76.
    const std::string tail(43, 'A');
    // Asking for the identity makes the device key when the vault is fresh. That is needed before
    // a write, which never makes one. The expiry times lie 900 and 86400 seconds after the given
    // time, so they stay in order for whatever time a test picks.
    return Json{{"version", 1},
                {"environment", environment},
                {"deviceKeyId", identity(environment)["deviceKeyId"]},
                {"trustedServerTime", time},
                {"session",
                 {{"profile", {{"accountId", kAccountId}, {"email", "a@b.test"}, {"environment", environment}}},
                  {"accessToken", std::string(kSessionId) + "." + tail},
                  {"refreshToken", std::string(kSessionId) + "." + std::string(43, 'B')},
                  {"accessExpiresAt", time + 900},
                  {"refreshExpiresAt", time + 86400}}}};
  }
  // Gives nullopt for a missing item and for a keyring error alike, but the error is recorded as a
  // test failure too.
  std::optional<std::string> item(std::string_view environment, std::string_view name) {
    auto bytes = store().read(service_name(environment), name);
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : std::nullopt;
  }
  Challenge challenge(std::string_view environment, std::string purpose = std::string(kBindPurpose)) {
    return Challenge{std::string(environment),
                     kAccountId,
                     kSessionId,
                     "00112233445566778899aabbccddeeff",
                     std::string(43, 'n'),
                     identity(environment)["publicKey"],
                     std::move(purpose)};
  }

  std::uint64_t now = kNow;
};

TEST_F(VaultTest, MakesTheDeviceKeyOnceAndNeverReplacesItBesideASession) {
  Json first = identity(kProduction);
  EXPECT_EQ(first["platform"], "linux");
  EXPECT_EQ(first["trustedServerTime"], 0);
  // In unpadded Base64url, 87 characters hold the 65 bytes of an uncompressed P-256 point, and 43
  // characters hold 32 bytes.
  EXPECT_EQ(first["publicKey"].get<std::string>().size(), 87u);
  EXPECT_EQ(first["deviceKeyId"].get<std::string>().size(), 43u);
  EXPECT_EQ(identity(kProduction), first);
  EXPECT_NE(identity(kSandbox)["publicKey"], first["publicKey"]);  // one key per environment

  ASSERT_TRUE(call(kProduction, "write", record(kProduction, kNow)));
  ASSERT_TRUE(store().remove(service_name(kProduction), kDeviceKeyItem));
  for (const char* method : {"identity", "sign"}) {
    SCOPED_TRACE(method);
    // The empty challenge does not matter in the sign case: the missing key is found before the
    // challenge is looked at.
    auto answer = call(kProduction, method, std::nullopt, Challenge{});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, kStorageUnavailable);
    EXPECT_FALSE(item(kProduction, kDeviceKeyItem));
  }
}

TEST_F(VaultTest, SignsTheDeviceMessageThatOpensslVerifies) {
  Json who = identity(kProduction);
  auto signed_ = call(kProduction, "sign", std::nullopt, challenge(kProduction));
  ASSERT_TRUE(signed_) << signed_.error().detail;
  auto signature = lan_transfer::base64url::decode((*signed_)["signature"].get<std::string>());
  ASSERT_TRUE(signature);
  // Spelled out here and not taken from device_message, so a changed line or order there shows as
  // a failed signature check.
  const std::string message = std::string("kiv-account-device-v1\nproduction\nbind\n") + kAccountId + "\n" +
                              kSessionId + "\n00112233445566778899aabbccddeeff\n" + std::string(43, 'n') + "\n" +
                              who["publicKey"].get<std::string>();
  // The public point as a SubjectPublicKeyInfo for the openssl tool.
  auto point = lan_transfer::base64url::decode(who["publicKey"].get<std::string>());
  ASSERT_TRUE(point);
  const unsigned char prefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,
                                  0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};
  const std::string folder = ::testing::TempDir();
  auto write = [&](const std::string& name, const void* data, std::size_t size) {
    // The temporary stream closes at the end of the statement, so each file is complete before
    // openssl reads it.
    std::ofstream(folder + name, std::ios::binary).write(static_cast<const char*>(data), static_cast<long>(size));
  };
  std::string spki(reinterpret_cast<const char*>(prefix), sizeof prefix);
  spki.append(point->begin(), point->end());
  write("device.der", spki.data(), spki.size());
  write("signature.der", signature->data(), signature->size());
  write("message.txt", message.data(), message.size());
  const std::string verify = "openssl dgst -sha256 -keyform DER -verify " + folder + "device.der -signature " + folder +
                             "signature.der " + folder + "message.txt >/dev/null";
  // openssl exits with 0 when the signature verifies and with another status otherwise.
  EXPECT_EQ(std::system(verify.c_str()), 0) << message;
}

TEST_F(VaultTest, SignsOnlyAcceptableChallenges) {
  const std::string hex64(64, 'a');
  struct Case {
    const char* label;
    Challenge challenge;
    bool ok;
  };
  Challenge other_key = challenge(kProduction);
  // A real key of the right form, so only the comparison with this vault's own key can refuse it.
  other_key.public_key = identity(kSandbox)["publicKey"];
  Challenge other_environment = challenge(kProduction);
  other_environment.environment = kSandbox;
  Challenge short_nonce = challenge(kProduction);
  short_nonce.nonce.pop_back();
  // The refused challenges each differ from an accepted one in a single point, so a refusal has
  // one possible cause.
  const Case cases[] = {
      {"hand-off with 64 hex digits", challenge(kProduction, "handoff:" + hex64), true},
      {"hand-off with 63", challenge(kProduction, "handoff:" + hex64.substr(1)), false},
      {"hand-off with upper-case digits", challenge(kProduction, "handoff:" + std::string(64, 'A')), false},
      {"another purpose", challenge(kProduction, "login"), false},
      {"another device key", other_key, false},
      {"another environment", other_environment, false},
      {"a nonce of 42 characters", short_nonce, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto answer = call(kProduction, "sign", std::nullopt, c.challenge);
    EXPECT_EQ(answer.ok(), c.ok);
    if (!answer) {
      EXPECT_EQ(answer.error().code, kStorageUnavailable);
    }
  }
}

TEST_F(VaultTest, RefusesARecordOnceTheClockRunsFiveMinutesBehind) {
  ASSERT_TRUE(call(kProduction, "write", record(kProduction, kNow)));
  struct Case {
    const char* label;
    std::uint64_t device_clock;
    bool ok;
  };
  // The record the page would bind now carries the stored time (the larger).
  const Case cases[] = {{"300 seconds behind", kNow - 300, true}, {"301 seconds behind", kNow - 301, false}};
  // At 300 seconds behind, device time plus slack equals the stored clock and the record passes.
  // At 301 it falls one short, and the record's own time is 301 away from the device, so the
  // exception for a corrected clock does not apply either.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    now = c.device_clock;
    auto written = call(kProduction, "write", record(kProduction, kNow));
    EXPECT_EQ(written.ok(), c.ok);
    EXPECT_EQ(item(kProduction, "clock"), std::to_string(kNow));  // the larger stays
    EXPECT_EQ(call(kProduction, "read").ok(), c.ok);
  }
}

TEST_F(VaultTest, ReadMovesTheTrustedTimeForwardOnly) {
  ASSERT_TRUE(call(kProduction, "write", record(kProduction, kNow)));
  now = kNow + 60;
  auto read = call(kProduction, "read");
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)["record"]["trustedServerTime"], kNow + 60);
  EXPECT_EQ(item(kProduction, "clock"), std::to_string(kNow + 60));
  // A record behind the stored clock is refused.
  Json behind = record(kProduction, kNow);
  // Written past the vault, as the write command would raise the time to the device clock.
  ASSERT_TRUE(store().write(service_name(kProduction), "session", behind.dump()));
  EXPECT_EQ(call(kProduction, "read").error().code, kStorageUnavailable);
  ASSERT_TRUE(call(kProduction, "clear"));
  EXPECT_EQ((*call(kProduction, "read"))["record"], nullptr);
}

// The clock once ran a day ahead and was corrected: the stored clock is a day
// in the future. The old session stays refused, but a new sign-in (its time
// from the service, which agrees with the device) is taken and brings the
// clock back; a clock set back is still refused.
TEST_F(VaultTest, AClockCorrectedAfterRunningAheadDoesNotLockTheUserOut) {
  now = kNow + 86400;
  ASSERT_TRUE(call(kProduction, "write", record(kProduction, now)));
  now = kNow;
  EXPECT_FALSE(call(kProduction, "read"));
  // Device and record are 86400 seconds apart, far more than the 300 allowed for a corrected
  // clock.
  EXPECT_FALSE(call(kProduction, "write", record(kProduction, kNow + 86400)));  // the old time
  EXPECT_FALSE(call(kProduction, "write", record(kProduction, kNow + 301)));
  ASSERT_TRUE(call(kProduction, "write", record(kProduction, kNow + 300)));  // service time, 5 min apart
  // The clock drops from a day ahead to the record's time, the later of record and device.
  EXPECT_EQ(item(kProduction, "clock"), std::to_string(kNow + 300));
  EXPECT_TRUE(call(kProduction, "read"));

  // Set back by an hour: the service's time (real time) disagrees with the device.
  now = kNow + 300 - 3600;
  // Here the device is at kNow - 3300 and the clock at kNow + 300. The record agrees with the
  // clock but lies 3600 seconds from the device, which is what tells a clock set back from a
  // corrected one.
  EXPECT_FALSE(call(kProduction, "write", record(kProduction, kNow + 300)));
  EXPECT_FALSE(call(kProduction, "read"));
}

TEST_F(VaultTest, RefusesRecordsThatAreNotThisVaults) {
  Json other_key = record(kProduction, kNow);
  other_key["deviceKeyId"] = identity(kSandbox)["deviceKeyId"];
  Json other_session = record(kProduction, kNow);
  // Well formed in itself; only its session id differs from the access token's.
  other_session["session"]["refreshToken"] = std::string(32, 'a') + "." + std::string(43, 'B');
  Json long_email = record(kProduction, kNow);
  // "@b.test" is seven bytes, so 184 letters give 191 and the 183 below give 190.
  long_email["session"]["profile"]["email"] = std::string(184, 'a') + "@b.test";
  Json longest_email = record(kProduction, kNow);
  longest_email["session"]["profile"]["email"] = std::string(183, 'a') + "@b.test";
  Json equal_expiry = record(kProduction, kNow);
  equal_expiry["session"]["refreshExpiresAt"] = equal_expiry["session"]["accessExpiresAt"];
  // 16,384 bytes before the time update: the longer time makes it 16,385.
  Json large = record(kProduction, 9);
  // Set empty first, so that the dump below already counts the member's name and quotes.
  large["padding"] = "";
  // Nothing but the size can refuse this record: its expiry times, 909 and 86409, are in order. On
  // write the one-digit time 9 becomes the ten-digit kNow, which adds nine bytes.
  large["padding"] = std::string(16384 - large.dump().size(), 'p');
  struct Case {
    const char* label;
    Json record;
    bool ok;
  };
  const Case cases[] = {
      {"the other environment's device key", other_key, false},
      {"tokens of two sessions", other_session, false},
      {"an e-mail of 191 bytes", long_email, false},
      {"an e-mail of 190 bytes", longest_email, true},
      {"equal expiry times", equal_expiry, false},
      {"16,385 bytes after the time update", large, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Removes the session a case before may have stored; otherwise the check on the stored item
    // below could see that one.
    ASSERT_TRUE(call(kProduction, "clear"));
    EXPECT_EQ(call(kProduction, "write", c.record).ok(), c.ok);
    EXPECT_EQ(item(kProduction, "session").has_value(), c.ok);  // nothing written when refused
  }
}

TEST_F(VaultTest, TheStoredSessionMovesTheRememberedEnvironmentAndClearRemovesBoth) {
  ASSERT_TRUE(call(kProduction, "write", record(kProduction, kNow)));
  EXPECT_EQ(item(kProduction, "active-context"), "production");
  ASSERT_TRUE(call(kSandbox, "write", record(kSandbox, kNow)));
  // Only one environment keeps a session after a write, and the name lives in the production
  // service even when it says sandbox.
  EXPECT_FALSE(item(kProduction, "session"));
  EXPECT_EQ(item(kProduction, "active-context"), "sandbox");
  // What secret-tool sees is the keyring itself.
  const std::string lookup = "secret-tool lookup service " + service_name(kProduction) + " account active-context";
  std::unique_ptr<FILE, decltype(&pclose)> tool(popen(lookup.c_str(), "r"), pclose);
  char text[32] = {};
  ASSERT_TRUE(tool && std::fgets(text, sizeof text, tool.get()));
  // Cuts at a line break when there is one; without it find gives npos and the whole text is
  // compared.
  EXPECT_EQ(std::string(text).substr(0, std::string(text).find('\n')), "sandbox");

  ASSERT_TRUE(call(kSandbox, "clear"));
  EXPECT_FALSE(item(kSandbox, "session"));
  EXPECT_FALSE(item(kProduction, "active-context"));
  EXPECT_TRUE(item(kSandbox, kDeviceKeyItem));  // the key and the clock stay
  EXPECT_TRUE(item(kSandbox, "clock"));
}

TEST_F(VaultTest, AnswersOnlyTheMainWindowKnownEnvironmentsAndMethods) {
  // A read of an empty vault succeeds with a null record, so an error here comes from the checks
  // on window, environment or method.
  Request read{"production", "read", {}, {}};
  EXPECT_EQ(account_native("help", read, keyring()).error().code, kStorageUnavailable);
  EXPECT_EQ(account_native("main", Request{"Production", "read", {}, {}}, keyring()).error().code, kStorageUnavailable);
  EXPECT_EQ(account_native("main", Request{"production", "erase", {}, {}}, keyring()).error().code,
            kStorageUnavailable);
  EXPECT_EQ(call(kProduction, "write").error().code, kStorageUnavailable);  // no record
}

TEST_F(VaultTest, HandoffItemsFollowTheGeneration) {
  ASSERT_TRUE(call(kProduction, "write", record(kProduction, kNow)));
  // Generation 4 in the request against the 5 passed in: the late request is cancelled before its
  // key is stored.
  auto behind = handoff_vault(kProduction, Json{{"generation", 4}, {"key", "k"}}, keyring(), 5);
  ASSERT_FALSE(behind);
  EXPECT_EQ(behind.error().code, kHandoffCancelled);
  EXPECT_FALSE(item(kProduction, "handoff-key"));

  auto stored = handoff_vault(kProduction, Json{{"generation", 5}, {"key", "k"}, {"proof", "p"}, {"enabled", false}},
                              keyring(), 5);
  ASSERT_TRUE(stored) << stored.error().detail;
  EXPECT_EQ((*stored)["key"], "k");
  EXPECT_EQ((*stored)["proof"], "p");
  EXPECT_EQ((*stored)["enabled"], false);
  // The flag is kept as text, since a keyring item is a string.
  EXPECT_EQ(item(kProduction, "handoff-enabled"), "false");
  EXPECT_EQ((*stored)["record"]["session"]["profile"]["accountId"], kAccountId);

  // A member of the wrong type stops there: what came before it stays written.
  auto wrong = handoff_vault(kProduction, Json{{"key", "k2"}, {"proof", nullptr}}, keyring(), 5);
  // This request names no generation, and its key is stored all the same.
  ASSERT_FALSE(wrong);
  EXPECT_EQ(item(kProduction, "handoff-key"), "k2");
  EXPECT_EQ(item(kProduction, "handoff-proof"), "p");

  const std::string purpose = "handoff:" + std::string(64, 'b');
  Challenge c = challenge(kProduction, purpose);
  Json request{{"operation", "sign"},
               {"challenge",
                {{"environment", c.environment},
                 {"accountId", c.account_id},
                 {"sessionId", c.session_id},
                 {"challengeId", c.challenge_id},
                 {"nonce", c.nonce},
                 {"publicKey", c.public_key},
                 {"purpose", purpose}}}};
  EXPECT_TRUE(handoff_vault(kProduction, request, keyring(), 5));
  // The vault's own sign method accepts "bind"; the hand-off operation does not.
  request["challenge"]["purpose"] = "bind";
  EXPECT_FALSE(handoff_vault(kProduction, request, keyring(), 5));
  request["challenge"]["purpose"] = purpose;
  // A well-formed id, but not the account of the stored session.
  request["challenge"]["accountId"] = std::string(32, 'c');
  EXPECT_FALSE(handoff_vault(kProduction, request, keyring(), 5));
}

TEST(VaultRequest, DecodesOnlyTheKnownMembers) {
  using D = commands::Decode<Request>;
  // The one-letter texts show that decoding looks at names and types only; device_message checks
  // the contents later.
  const Json challenge{{"environment", "production"}, {"accountId", "a"}, {"sessionId", "s"},
                       {"challengeId", "c"},          {"nonce", "n"},     {"publicKey", "k"}};
  auto decoded = D::from(Json{{"environment", "production"}, {"method", "sign"}, {"challenge", challenge}});
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->challenge->purpose, "bind");  // a challenge without a purpose binds
  Json extra = challenge;
  extra["expiresAt"] = 1;
  EXPECT_FALSE(D::from(Json{{"environment", "production"}, {"method", "sign"}, {"challenge", extra}}));
  EXPECT_FALSE(D::from(Json{{"environment", "production"}, {"method", "read"}, {"extra", 1}}));
  EXPECT_FALSE(D::from(Json{{"method", "read"}}));
  EXPECT_FALSE(D::from(Json{{"environment", 1}, {"method", "read"}}));
}

TEST(Vault, AKeyringThatDoesNotAnswerIsAStorageErrorAndNothingElse) {
  platform::MemorySecretStore store;
  store.set_failing(true);
  // The default system clock plays no part: the store fails before the time is asked for.
  Keyring keyring{store};
  for (const char* method : {"identity", "read", "clear"}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(account_native("main", Request{"production", method, {}, {}}, keyring).error().code, kStorageUnavailable);
  }
}

// No Secret Service on the session bus: the real store refuses; nothing is
// kept in a file instead. In a child process, so that the library's cached
// connection of other tests does not answer.
TEST(Vault, WithoutASecretServiceTheSystemStoreRefuses) {
  // The threadsafe style starts the test program anew for the child, so it inherits no open
  // connection from the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit status: 0 only for the expected refusal, 1 for a key made
  // or another error.
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
        ::unsetenv("DISPLAY");
        auto answer =
            account_native("main", Request{"production", "identity", {}, {}}, Keyring{platform::system_secret_store()});
        std::_Exit(!answer && answer.error().code == kStorageUnavailable ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace account
