/*
 * Drives configure, post and device_name against a fake account service and a fake vault, both
 * held by the fixture's Device. The configure tests set up a vault state or a service answer, call
 * configure, and compare the answer or error code; where it matters they also look at the requests
 * the service recorded and at whether a node is running. The post test swaps in its own fetch
 * function, so it sees the exact request and chooses the exact answer. The suspension test hooks
 * into the middle of a configuration to move the service on at a chosen moment.
 */
#include "app/handoff/enrolment.h"

#include "app/handoff/test_support.h"

namespace handoff {
namespace {

using nlohmann::json;
using testing::Device;

class EnrolmentTest : public ::testing::Test {
 protected:
  EnrolmentTest() : device_(issuer_, "enrolment", testing::kDeviceKeyIdA) {}

  // Folds a result into one string, the dumped JSON or the error code, so that one comparison
  // covers both outcomes and a mismatch prints what came instead.
  std::string code(const Result<json>& r) { return r ? r->dump() : r.error().code; }
  Result<json> configure(std::optional<bool> enabled = std::nullopt) {
    return handoff::configure(device_.service, enabled);
  }
  std::size_t service_calls() {
    std::lock_guard l(device_.account_service.lock);
    return device_.account_service.requests.size();
  }
  // A stored TLS key with a membership issued `age` ago, valid for a week.
  void store_membership(std::chrono::hours age) {
    // The age is subtracted in seconds: 23 hours are 82,800, below the 86,400 of kReuseMembership,
    // and 25 hours are 90,000, above it.
    testing::store_membership(*device_.account, issuer_, lan_transfer::now() - std::chrono::seconds(age).count(),
                              7 * 86400);
  }
  bool running() { return device_.service.state->current().ok(); }

  // Members are built in the order of their declaration and device_ takes issuer_ in its
  // constructor, so issuer_ has to stay first.
  testing::Issuer issuer_;
  Device device_;
};

TEST_F(EnrolmentTest, StaysOffWithoutAskingTheService) {
  device_.account->enabled = false;
  // nlohmann::json keeps object keys sorted, which is why active comes before enabled in the text.
  EXPECT_EQ(code(configure()), R"({"active":false,"enabled":false})");
  EXPECT_EQ(service_calls(), 0u);
  EXPECT_EQ(device_.service.state->current().error().code, codes::authentication);

  // The vault still says off here, so the passed choice has to win; the check of account->enabled
  // below shows that it was stored too.
  auto on = configure(true);
  ASSERT_TRUE(on.ok()) << on.error().code;
  EXPECT_EQ((*on)["enabled"], true);
  EXPECT_EQ((*on)["active"], true);
  EXPECT_EQ((*on)["name"], "Linux \u00B7 Devic");
  EXPECT_GT((*on)["expiresAt"].get<std::uint64_t>(), lan_transfer::now() + 6 * 86400);
  EXPECT_TRUE(device_.account->enabled);
  EXPECT_TRUE(device_.account->key && device_.account->proof);
  EXPECT_TRUE(running());

  EXPECT_EQ(code(configure(false)), R"({"active":false,"enabled":false})");
  EXPECT_FALSE(running());
}

TEST_F(EnrolmentTest, ReusesADayOldMembershipAndRenewsAnOlderOne) {
  store_membership(std::chrono::hours(23));
  const auto reused = device_.account->proof;
  ASSERT_TRUE(configure().ok());
  EXPECT_EQ(service_calls(), 0u);
  EXPECT_EQ(device_.account->proof, reused);

  store_membership(std::chrono::hours(25));
  const auto old = device_.account->proof;
  auto renewed = configure();
  ASSERT_TRUE(renewed.ok()) << renewed.error().code;
  EXPECT_NE(device_.account->proof, old);
  // The list is read through a reference into the fake, so its lock is held until the test ends.
  // service_calls takes the same lock itself.
  std::lock_guard l(device_.account_service.lock);
  const auto& calls = device_.account_service.requests;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["action"], "handoff_challenge");
  EXPECT_EQ(calls[0]["access_token"], testing::kAccessToken);
  EXPECT_EQ(calls[0]["public_key"].get<std::string>().size(), 87u);
  EXPECT_EQ(calls[1]["action"], "handoff_grant");
  EXPECT_EQ(calls[1]["signature"], "signed-c0ffee00c0ffee00c0ffee00c0ffee00");
  EXPECT_EQ(calls[1]["public_key"], calls[0]["public_key"]);
}

TEST_F(EnrolmentTest, AServiceThatIsDownLeavesTheStoredMembershipInUse) {
  device_.account_service.down = true;
  EXPECT_EQ(code(configure()), codes::network);
  EXPECT_FALSE(running());
  // At 72 hours the membership is too old for reuse but has four of its seven days left. The
  // renewal fails and the node starts with the stored token, while the same outage with nothing
  // stored, as above, is an error.
  store_membership(std::chrono::hours(72));
  EXPECT_TRUE(configure().ok());
  EXPECT_TRUE(running());
}

TEST_F(EnrolmentTest, RefusesChallengesAndMembershipsOfAnotherSessionOrKey) {
  struct Case {
    const char* name;
    json changes;
  } cases[] = {
      {"another session", {{"session_id", "ffffffffffffffffffffffffffffffff"}}},
      {"another key's purpose", {{"purpose", "handoff:" + std::string(64, '0')}}},
      {"another environment", {{"environment", "production"}}},
      {"another account", {{"account_id", "ffffffffffffffffffffffffffffffff"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device_.account_service.challenge_changes = c.changes;
    EXPECT_EQ(code(configure()), codes::authentication);
    EXPECT_FALSE(running());
  }
  // Clears the last case's change, so that the mismatch below is the one reason left to refuse.
  device_.account_service.challenge_changes = json::object();
  // The fixture's device was made with key A, so a record that names key B no longer fits it.
  device_.account->record["deviceKeyId"] = testing::kDeviceKeyIdB;
  EXPECT_EQ(code(configure()), codes::authentication);
  EXPECT_FALSE(running());
}

TEST_F(EnrolmentTest, PostsToTheEnvironmentsEndpointAndJudgesTheAnswer) {
  std::vector<platform::HttpsRequest> seen;
  platform::HttpsAnswer answer;
  Host host = device_.service.host;
  // The lambda reads answer by reference, so a case only has to assign it before calling post.
  host.fetch = [&](const platform::HttpsRequest& r) -> engine::Result<platform::HttpsAnswer> {
    seen.push_back(r);
    return answer;
  };
  struct Case {
    long status;
    std::string body;
    const char* code;
  } cases[] = {
      {200, R"({"ok":true,"x":1})", "ok"},
      {401, R"({"ok":false})", codes::account},
      {500, R"({"ok":true})", codes::network},
      {200, R"({"ok":false})", codes::network},
      {200, R"({"x":1})", codes::network},
      {200, "not json", codes::network},
      {200, R"({"ok":true,"pad":")" + std::string(kMaxServiceAnswer - 19, 'x') + R"("})", codes::network},
      {200, R"({"ok":true,"pad":")" + std::string(kMaxServiceAnswer - 20, 'x') + R"("})", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 40));
    answer = {c.status, {}, c.body};
    auto r = post(host, "sandbox", {{"b", 1}, {"a", "x"}});
    EXPECT_EQ(r ? "ok" : r.error().code, c.code);
  }
  // The frame around the padding is 20 bytes long, so padding of the limit less 19 gives 16,385
  // bytes, one too many, and the limit less 20 gives exactly 16,384, which is still accepted.
  EXPECT_EQ(cases[6].body.size(), kMaxServiceAnswer + 1);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].url, "https://account.test/licence/account-sandbox.php");
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, R"({"a":"x","b":1})");
  EXPECT_EQ(seen[0].timeout, std::chrono::seconds(10));
  EXPECT_EQ(seen[0].max_answer_bytes, kMaxServiceAnswer);
  // The answer of the last case, an accepted one, is still in place, so this call succeeds and
  // only the URL differs.
  ASSERT_TRUE(post(host, "production", {}).ok());
  EXPECT_EQ(seen.back().url, "https://account.test/licence/account.php");
}

TEST_F(EnrolmentTest, ASuspensionDuringConfigurationLeavesNoNode) {
  {
    SCOPED_TRACE("before the key is stored: the vault refuses");
    // Suspends at the vault request that carries the key, so the configuration is already under
    // way when its generation becomes outdated.
    device_.account->before = [&](const json& request) {
      if (request.contains("key")) device_.service.state->suspend();
    };
    EXPECT_EQ(code(configure()), codes::account);
    EXPECT_EQ(device_.service.state->current().error().code, codes::authentication);
    device_.account->before = nullptr;
  }
  {
    SCOPED_TRACE("while the node starts: it is not installed");
    auto discovery = device_.service.host.node.discovery;
    // The original discovery function is captured by value because the member holding it is being
    // replaced. The node start still completes, and the suspension in its midst must keep the node
    // from being installed.
    device_.service.host.node.discovery = [&, discovery](std::uint16_t port, const std::string& instance) {
      device_.service.state->suspend();
      return discovery(port, instance);
    };
    EXPECT_EQ(code(configure()), codes::cancelled);
    EXPECT_FALSE(running());
  }
}

TEST(DeviceName, LabelsThePlatform) {
  struct Case {
    const char* platform;
    const char* name;
  } cases[] = {{"macos", "Mac \u00B7 abcde"},       {"ios", "iPad \u00B7 abcde"},
               {"android", "Android \u00B7 abcde"}, {"linux", "Linux \u00B7 abcde"},
               {"windows", "Windows \u00B7 abcde"}, {"beos", "Windows \u00B7 abcde"}};
  // An unknown platform, here beos, gets the Windows label, and the ten characters of the key id
  // are cut to five.
  for (const auto& c : cases) {
    lan_transfer::Membership m;
    m.platform = c.platform;
    m.device_key_id = "abcdefghij";
    EXPECT_EQ(device_name(m), c.name) << c.platform;
  }
}

}  // namespace
}  // namespace handoff
