// The account flows on the real keyring against the account double: the
// start of a signed-in session as the page runs it (read the stored record,
// refresh the session, bind the device key to the new session, write the new
// record), and a hand-off membership that the LAN trust accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/account/account_native.h"
#include "app/account/handoff_vault.h"
#include "app/account/pinned.h"
#include "lan-transfer/base64url.h"
#include "lan-transfer/identity.h"
#include "app/platform/keyring_session_testing.h"
#include "tests/doubles/account_double.h"

namespace account {
namespace {

using tests::doubles::AccountDouble;

Json vault(const std::string& method, std::optional<Json> record = {}, std::optional<Challenge> challenge = {}) {
  auto answer = account_native("main", Request{"production", method, std::move(record), std::move(challenge)},
                               Keyring{platform::system_secret_store()});
  EXPECT_TRUE(answer) << method << ": " << answer.error().detail;
  return answer ? *answer : Json();
}

// The service's session answer as the page's session record holds it.
Json session_of(const Json& answer) {
  const Json& profile = answer["profile"];
  return Json{
      {"profile", {{"accountId", profile["account_id"]}, {"email", profile["email"]}, {"environment", "production"}}},
      {"accessToken", answer["access_token"]},
      {"refreshToken", answer["refresh_token"]},
      {"accessExpiresAt", answer["access_expires_at"]},
      {"refreshExpiresAt", answer["refresh_expires_at"]}};
}

// Binds the device key to `session` and answers the record to store.
Json bind_device(const AccountDouble& service, const Json& session) {
  Json who = vault("identity");
  Json challenge = service.post({{"action", "device_challenge"},
                                 {"access_token", session["accessToken"]},
                                 {"public_key", who["publicKey"]},
                                 {"platform", who["platform"]}});
  EXPECT_EQ(challenge["ok"], true) << challenge.dump();
  Json signature = vault("sign", std::nullopt,
                         Challenge{challenge["environment"], challenge["account_id"], challenge["session_id"],
                                   challenge["challenge_id"], challenge["nonce"], challenge["public_key"]});
  Json proof = service.post({{"action", "prove_device"},
                             {"access_token", session["accessToken"]},
                             {"challenge_id", challenge["challenge_id"]},
                             {"nonce", challenge["nonce"]},
                             {"signature", signature["signature"]}});
  EXPECT_EQ(proof["verified"], true) << proof.dump();
  EXPECT_EQ(proof["device_key_id"], who["deviceKeyId"]);
  // The service's time alone when it agrees with the device clock, so that a
  // clock once ahead and since corrected does not lock the user out.
  const auto server_time = proof["server_time"].get<std::uint64_t>();
  const auto device_time = static_cast<std::uint64_t>(std::time(nullptr));
  const bool agrees =
      (server_time > device_time ? server_time - device_time : device_time - server_time) <= kClockSlack;
  const auto trusted = agrees ? server_time : std::max(server_time, who["trustedServerTime"].get<std::uint64_t>());
  return Json{{"version", 1},
              {"environment", "production"},
              {"deviceKeyId", who["deviceKeyId"]},
              {"trustedServerTime", trusted},
              {"session", session}};
}

// Signs in with the e-mail code the double sent, binds and stores the session.
Json sign_in(const AccountDouble& service, const std::string& email) {
  Json sent = service.post({{"action", "request_login"}, {"email", email}});
  Json code = service.hook("GET", "/__double/mail?email=" + email);
  Json login = service.post({{"action", "login"}, {"challenge_id", sent["challenge_id"]}, {"code", code["code"]}});
  EXPECT_EQ(login["ok"], true) << login.dump();
  Json record = bind_device(service, session_of(login));
  vault("write", record);
  return record;
}

TEST(HandoffMembership, IsSignedWithTheBuildsProductionKeyForTheTlsKey) {
  TESSALINE_NEED_KEYRING();
  TESSALINE_NEED_ACCOUNT_DOUBLE(service);
  Json record = sign_in(service, "handoff@example.test");
  auto tls_key = lan_transfer::new_key();
  ASSERT_TRUE(tls_key);
  auto tls_point = lan_transfer::public_key(*tls_key);
  ASSERT_TRUE(tls_point);
  const std::string tls_public = lan_transfer::base64url::encode(*tls_point);
  const Json& access = record["session"]["accessToken"];
  Json challenge =
      service.post({{"action", "handoff_challenge"}, {"access_token", access}, {"public_key", tls_public}});
  ASSERT_EQ(challenge["ok"], true) << challenge.dump();
  auto signature = handoff_vault("production",
                                 Json{{"operation", "sign"},
                                      {"challenge",
                                       {{"environment", challenge["environment"]},
                                        {"accountId", challenge["account_id"]},
                                        {"sessionId", challenge["session_id"]},
                                        {"challengeId", challenge["challenge_id"]},
                                        {"nonce", challenge["nonce"]},
                                        {"publicKey", challenge["public_key"]},
                                        {"purpose", challenge["purpose"]}}}},
                                 Keyring{platform::system_secret_store()}, 0);
  ASSERT_TRUE(signature) << signature.error().detail;
  Json grant = service.post({{"action", "handoff_grant"},
                             {"access_token", access},
                             {"public_key", tls_public},
                             {"challenge_id", challenge["challenge_id"]},
                             {"nonce", challenge["nonce"]},
                             {"signature", (*signature)["signature"]}});
  ASSERT_EQ(grant["ok"], true) << grant.dump();

  // The trust of the LAN transfer, built from the pinned production key.
  auto context = pinned(kProduction, embedded_config_text());
  ASSERT_TRUE(context);
  auto x = lan_transfer::base64url::decode(context->public_key.x);
  auto y = lan_transfer::base64url::decode(context->public_key.y);
  ASSERT_TRUE(x && y);
  lan_transfer::Bytes point{4};
  point.insert(point.end(), x->begin(), x->end());
  point.insert(point.end(), y->begin(), y->end());
  const lan_transfer::Trust trust{"production", record["session"]["profile"]["accountId"], point, 0};
  auto membership = trust.verify(grant["membership"].get<std::string>(), *tls_point, lan_transfer::now());
  ASSERT_TRUE(membership) << membership.error().detail;
  EXPECT_EQ(membership->device_key_id, record["deviceKeyId"]);
  EXPECT_EQ(membership->platform, "linux");
  vault("clear");
}

TEST(RestoreAtStart, ReadRefreshBindAndWrite) {
  TESSALINE_NEED_KEYRING();
  TESSALINE_NEED_ACCOUNT_DOUBLE(service);
  vault("clear");
  sign_in(service, "restore@example.test");

  // Milliseconds per run: all, and read, refresh, bind, write apart.
  std::vector<double> took, steps[4];
  for (int run = 0; run < 10; ++run) {
    auto mark = std::chrono::steady_clock::now();
    const auto start = mark;
    auto lap = [&](std::vector<double>& into) {
      const auto now = std::chrono::steady_clock::now();
      into.push_back(std::chrono::duration<double, std::milli>(now - mark).count());
      mark = now;
    };
    Json stored = vault("read")["record"];
    lap(steps[0]);
    ASSERT_TRUE(stored.is_object());
    Json refreshed = service.post({{"action", "refresh"}, {"refresh_token", stored["session"]["refreshToken"]}});
    lap(steps[1]);
    ASSERT_EQ(refreshed["ok"], true) << refreshed.dump();
    Json record = bind_device(service, session_of(refreshed));
    lap(steps[2]);
    Json written = vault("write", record);
    lap(steps[3]);
    ASSERT_EQ(written["ok"], true);
    took.push_back(std::chrono::duration<double, std::milli>(mark - start).count());
  }
  auto median_of = [](std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
  };
  const double median = median_of(took);
  std::printf(
      "restore at start (read, refresh, bind, write): median %.1f ms (%.1f, %.1f, %.1f, %.1f), slowest %.1f ms of "
      "%zu\n",
      median, median_of(steps[0]), median_of(steps[1]), median_of(steps[2]), median_of(steps[3]),
      *std::ranges::max_element(took), took.size());
  RecordProperty("median_ms", std::to_string(median));
  // The bound holds for the optimised build on a quiet machine: make bench
  // asks for it; the test suites (sanitizers, every core busy) check the flow.
  if (std::getenv("TESSALINE_BENCH_BOUNDS")) EXPECT_LT(median, 250.0);
  vault("clear");
}

}  // namespace
}  // namespace account
