#include "app/updates/desktop_update_check.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/doubles/account_double.h"

namespace updates {
namespace {

TEST(DesktopUpdateCheck, AnswersTheManifestAsParsedOrFails) {
  TESSALINE_NEED_ACCOUNT_DOUBLE(server);
  const std::string manifest = R"({"schema":1,"platforms":{"linux":{"version":"1.0.16",)"
                               R"("path":"/downloads/Tessaline_1.0.16_amd64.deb"}}})";
  struct Case {
    const char* label;
    std::string knob;  // the update host's manifest knob
    bool ok;
  };
  const Case cases[] = {
      {"a manifest", R"({"json":)" + manifest + "}", true},
      {"exactly 16,384 bytes", R"({"size":16384})", true},
      {"16,385 bytes", R"({"size":16385})", false},
      {"404", R"({"status":404})", false},
      {"500", R"({"status":500})", false},
      {"a body that is not JSON", R"({"body":"<html>"})", false},
      // A redirect is not followed: its body is the answer, and here not JSON.
      {"a redirect", R"({"status":302,"body":"moved"})", false},
      {"any JSON value, handed on unchecked", R"({"body":"[1,2]"})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    server.knobs(R"({"manifest":)" + c.knob + "}");
    auto answer = desktop_update_check({server.url(), server.ca_file()});
    ASSERT_EQ(answer.ok(), c.ok) << (answer ? answer->dump() : answer.error().detail);
    if (!c.ok) {
      EXPECT_EQ(answer.error().code, kUpdatesFailed);
      continue;
    }
    EXPECT_EQ((*answer)["platform"], "linux");
    EXPECT_TRUE(answer->contains("manifest"));
  }
  server.knobs(R"({"manifest":{"json":)" + manifest + "}}");
  auto answer = desktop_update_check({server.url(), server.ca_file()});
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["manifest"], nlohmann::json::parse(manifest));
}

TEST(DesktopUpdateCheck, SendsOneGetWithTheHeadersAndTrustsOnlyTheSystemByDefault) {
  TESSALINE_NEED_ACCOUNT_DOUBLE(server);
  // Without the test CA the double's certificate is not trusted.
  auto untrusted = desktop_update_check({server.url(), std::nullopt});
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error().code, kUpdatesFailed);
  ASSERT_TRUE(desktop_update_check({server.url(), server.ca_file()}));
  auto log = server.hook("GET", "/__double/log");
  ASSERT_EQ(log.size(), 1u) << log.dump();  // the untrusted attempt never reached it
  EXPECT_EQ(log[0]["method"], "GET");
  EXPECT_EQ(log[0]["path"], kManifestPath);
  EXPECT_EQ(log[0]["accept"], "application/json");
  EXPECT_EQ(log[0]["cacheControl"], "no-cache");
}

TEST(DesktopUpdateCheck, GivesUpAfterFiveSeconds) {
  TESSALINE_NEED_ACCOUNT_DOUBLE(server);
  server.knobs(R"({"delayMs":7000})");
  const auto start = std::chrono::steady_clock::now();
  auto answer = desktop_update_check({server.url(), server.ca_file()});
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(answer);
  EXPECT_GE(took, std::chrono::milliseconds(4900));
  EXPECT_LT(took, std::chrono::milliseconds(6500));
}

}  // namespace
}  // namespace updates

namespace updates {
namespace {

// The command's own path: the build's update host and the system's
// certificates, no switch of any kind. It runs in a network of its own where
// that host is the double (tests/doubles/offline.sh, from ctest).
TEST(DesktopUpdateCheckOffline, ReachesTheConfiguredHost) {
  const char* double_url = std::getenv("ACCOUNT_DOUBLE_URL");
  if (double_url == nullptr) GTEST_SKIP() << "skipped: runs only under tests/doubles/offline.sh";
  platform::HttpsRequest knobs;
  knobs.url = std::string(double_url) + "/__double/knobs";
  knobs.method = "POST";
  knobs.body = R"({"manifest":{"json":{"schema":1,"platforms":{"linux":{"version":"9.9.9"}}}}})";
  ASSERT_TRUE(platform::https_fetch(knobs));
  auto answer = desktop_update_check(configured_update_host());
  ASSERT_TRUE(answer) << answer.error().detail;
  EXPECT_EQ((*answer)["manifest"]["platforms"]["linux"]["version"], "9.9.9");
}

}  // namespace
}  // namespace updates
