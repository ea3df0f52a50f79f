/*
 * Exercises encode with one exact body and a table of payloads on both sides of its limits, where
 * a refusal must carry kNetworkUnavailable. The last test expects the same code from account_http
 * for a known and an unknown action.
 */
#include "app/account/encode.h"

#include <gtest/gtest.h>

#include "app/account/account_http.h"

namespace account {
namespace {

// action comes on top of count, so with_members(12) holds 13 names. count must stay within the 14
// entries of names, as the loop does not check it.
Json with_members(std::size_t count) {
  const char* names[] = {"access_token",  "challenge_id", "code",      "email",           "factor",
                         "nonce",         "operation",    "platform",  "public_key",      "refresh_token",
                         "session_token", "setup_id",     "signature", "two_factor_token"};
  Json payload{{"action", "login"}};
  for (std::size_t i = 0; i < count; ++i) payload[names[i]] = "x";
  return payload;
}

TEST(Encode, WritesOneCompactObjectInByteOrder) {
  // The members go in as email, action, code, so a match proves the sorting.
  auto body = encode(Json{{"email", "a@b.test"}, {"action", "request_login"}, {"code", "12345678"}});
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, R"({"action":"request_login","code":"12345678","email":"a@b.test"})");
}

TEST(Encode, RefusesWhatTheServiceDoesNotKnow) {
  // 513 bytes is the first refused length, 512 the last accepted one.
  Json long_code{{"action", "login"}, {"code", std::string(513, '1')}};
  Json longest_code{{"action", "login"}, {"code", std::string(512, '1')}};
  struct Case {
    const char* label;
    Json payload;
    bool ok;
  };
  const Case cases[] = {
      {"twelve members", with_members(12), true},
      {"thirteen members", with_members(13), false},
      {"a member outside the list", Json{{"action", "login"}, {"accept_sandbox_login", "true"}}, false},
      {"a code of 512 bytes", longest_code, true},
      {"a code of 513 bytes", long_code, false},
      {"an unknown action", Json{{"action", "handoff_grant"}}, false},
      {"no action", Json{{"code", "1"}}, false},
      {"a number member", Json{{"action", "login"}, {"code", 1}}, false},
      {"not an object", Json::array({"login"}), false},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since the loop runs on after a failed EXPECT.
    SCOPED_TRACE(c.label);
    auto body = encode(c.payload);
    EXPECT_EQ(body.ok(), c.ok);
    if (!body) {
      EXPECT_EQ(body.error().code, kNetworkUnavailable);
    }
  }
}

TEST(AccountHttp, SendsNothingAndSaysSoEvenForAValidPayload) {
  EXPECT_EQ(account_http(Json{{"action", "profile"}, {"access_token", "t"}}).code, kNetworkUnavailable);
  EXPECT_EQ(account_http(Json{{"action", "nonsense"}}).code, kNetworkUnavailable);
}

}  // namespace
}  // namespace account
