/*
 * Runs enrolment against the real account vault over an in-memory store, with a local function in
 * place of the account service. The fixture first writes a signed-in session, then puts the real
 * port and the local fetch into the device's service. The tests go through `configure` or the port
 * and afterwards look at the stored items and at the requests that were sent.
 */
#include "app/handoff/account_port.h"

#include "app/account/handoff_vault.h"
#include "app/handoff/enrolment.h"
#include "app/handoff/test_support.h"
#include "app/platform/secret_store_memory.h"

namespace handoff {
namespace {

using nlohmann::json;

// 32 characters, because `renew` compares the session id with the first 32 characters of the
// access token; both tokens below therefore start with it.
constexpr const char* kSessionId = "fedcba9876543210fedcba9876543210";

// A signed-in production session in the account vault of an in-memory
// keyring whose production key is the test issuer's, and an account service
// that answers its hand-off challenge and grant as the real one does.
class AccountPortTest : public ::testing::Test {
 protected:
  // The order matters: the identity call supplies the device key id that the session record must
  // name, and the port needs the state of a device that is already built. Offsets 1 and 33 pick
  // the two 32-byte halves of the public point after its leading format byte.
  AccountPortTest() : device_(issuer_, "port", testing::kDeviceKeyIdA) {
    config_ = "VITE_ACCOUNT_PUBLIC_KEY_X=" + testing::point_part(issuer_, 1) +
              "\nVITE_ACCOUNT_PUBLIC_KEY_Y=" + testing::point_part(issuer_, 33) + "\n";
    auto who = account::account_native("main", {"production", "identity", std::nullopt, std::nullopt}, keyring());
    EXPECT_TRUE(who) << who.error().detail;
    identity_ = *who;
    const std::uint64_t now = lan_transfer::now();
    json record = {
        {"version", 1},
        {"environment", "production"},
        {"deviceKeyId", identity_["deviceKeyId"]},
        {"trustedServerTime", now},
        {"session",
         {{"profile", {{"accountId", testing::kAccount}, {"email", "a@b.test"}, {"environment", "production"}}},
          {"accessToken", std::string(kSessionId) + "." + std::string(43, 'A')},
          {"refreshToken", std::string(kSessionId) + "." + std::string(43, 'B')},
          {"accessExpiresAt", now + 900},
          {"refreshExpiresAt", now + 86400}}}};
    auto written = account::account_native("main", {"production", "write", record, std::nullopt}, keyring());
    EXPECT_TRUE(written) << written.error().detail;
    device_.service.host.account = account_port(keyring(), config_, device_.service.state);
    device_.service.host.fetch = [this](const platform::HttpsRequest& r) { return answer(r); };
  }

  account::Keyring keyring() { return account::Keyring{store_}; }
  // Gives no value both for a missing item and for a failed read.
  std::optional<std::string> item(std::string_view name) {
    auto stored = store_.read(account::service_name("production"), name);
    return stored ? *stored : std::nullopt;
  }

  // Plays both steps of the account service and keeps each request body for the tests. The purpose
  // hashes the base64url text of the key and not its decoded bytes, as `renew` does; any other
  // action is answered with a grant.
  engine::Result<platform::HttpsAnswer> answer(const platform::HttpsRequest& r) {
    const json body = json::parse(r.body, nullptr, false);
    requests_.push_back(body);
    const std::string p = body.value("public_key", "");
    json out;
    if (body.value("action", "") == "handoff_challenge") {
      out = {{"ok", true},
             {"environment", "production"},
             {"account_id", testing::kAccount},
             {"session_id", kSessionId},
             {"challenge_id", "c0ffee00c0ffee00c0ffee00c0ffee00"},
             {"nonce", std::string(43, 'n')},
             {"public_key", identity_["publicKey"]},
             {"purpose", "handoff:" + util::sha256_hex(testing::bytes_of(p))}};
    } else {
      auto point = testing::base64url::decode(p).value_or(lan_transfer::Bytes{});
      // The membership names the hand-off key by its key id and the session's device key by
      // `device_key_id`; `configure` refuses one whose device key differs from the record's.
      json m = issuer_.membership(lan_transfer::key_id(point), lan_transfer::now());
      m["environment"] = "production";
      m["device_key_id"] = identity_["deviceKeyId"];
      out = {{"ok", true}, {"membership", membership_ = issuer_.token(m)}};
    }
    return platform::HttpsAnswer{200, {}, out.dump()};
  }

  testing::Issuer issuer_;
  platform::MemorySecretStore store_;
  std::string config_;
  json identity_;
  std::vector<json> requests_;
  std::string membership_;
  // Stays last: its constructor uses `issuer_`, and it is destroyed before the store and the
  // fields that its fetch function reaches through `this`.
  testing::Device device_;
};

TEST_F(AccountPortTest, AnEnrolmentKeepsItsKeyAndMembershipInTheAccountVault) {
  auto on = configure(device_.service, true);
  ASSERT_TRUE(on) << on.error().code << ": " << on.error().detail;
  EXPECT_EQ((*on)["active"], true);
  EXPECT_TRUE(device_.service.state->current().ok());

  // The vault signed the grant's challenge with the session's device key.
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[1]["action"], "handoff_grant");
  EXPECT_FALSE(requests_[1].value("signature", "").empty());
  EXPECT_EQ(item("handoff-enabled"), "true");
  EXPECT_EQ(item("handoff-proof"), membership_);
  ASSERT_TRUE(item("handoff-key"));
  // The vault holds the private key, so its public half is derived here and compared with the one
  // sent for the grant.
  EXPECT_EQ(testing::base64url::encode(*lan_transfer::public_key(*testing::base64url::decode(*item("handoff-key")))),
            requests_[1]["public_key"]);

  // A second start reuses the stored membership without asking the service.
  ASSERT_TRUE(configure(device_.service, std::nullopt));
  EXPECT_EQ(requests_.size(), 2u);
}

// The first suspend returns the generation that is current then, and the second makes it stale.
// The vault must refuse the late request and write nothing.
TEST_F(AccountPortTest, TheVaultRefusesARequestOfAnEarlierGeneration) {
  const std::uint64_t before = device_.service.state->suspend();
  device_.service.state->suspend();
  auto late = device_.service.host.account->vault("production", {{"generation", before}, {"enabled", false}});
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().code, account::kHandoffCancelled);
  EXPECT_FALSE(item("handoff-enabled"));
}

TEST_F(AccountPortTest, ResolvesTheRememberedContextWithItsPinnedKey) {
  auto context = device_.service.host.account->resolve();
  ASSERT_TRUE(context) << context.error().detail;
  EXPECT_EQ(context->environment, "production");
  EXPECT_EQ(context->public_key_x, testing::point_part(issuer_, 1));
  // With a failing store there is no context, even though the config text still holds the key.
  store_.set_failing(true);
  EXPECT_FALSE(device_.service.host.account->resolve());
}

}  // namespace
}  // namespace handoff
