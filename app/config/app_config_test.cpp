/*
 * Checks the built configuration through its access functions, with accepted and refused values
 * side by side. The fetch cases are derived from the compiled-in base, so they follow the build
 * setting.
 */
#include "app/config/app_config.h"

#include <gtest/gtest.h>

namespace config {
namespace {

TEST(AppConfig, GrantsShellOperationsToTheTwoWindowsOnly) {
  auto config = build_config();
  ASSERT_TRUE(config);
  EXPECT_TRUE(window_granted(*config, "main"));
  EXPECT_TRUE(window_granted(*config, "help"));
  EXPECT_FALSE(window_granted(*config, "Main"));
  EXPECT_FALSE(window_granted(*config, ""));
  EXPECT_FALSE(window_granted(*config, "other"));
  // Pins the length of the joined policy text: 82 characters from the first literal and 46 from
  // the second.
  EXPECT_EQ(config->security_policy.size(), 128u);
}

TEST(AppConfig, OpensOnlyMailTelephoneAndWebAddresses) {
  auto config = build_config();
  for (const char* url : {"mailto:a@b.c", "tel:+491", "http://x.y/", "https://x.y/licence/"})
    EXPECT_TRUE(url_openable(*config, url)) << url;
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "HTTPS://x.y", "ftp://x", "https:"})
    EXPECT_FALSE(url_openable(*config, url)) << url;
}

TEST(AppConfig, FetchesOnlyUnderTheAccountServiceBase) {
  auto config = build_config();
  const std::string base(kAccountServiceBase);
  const std::string origin = base.substr(0, base.find('/', 8));
  for (const std::string& url : {base + "/account.php", base + "/account-sandbox.php", base + "/a.php?x=1#y"})
    EXPECT_TRUE(url_fetchable(*config, url)) << url;
  for (const std::string& url :
       {base, base + "x/account.php", origin + "/account.php", origin + ".evil.example/licence/a",
        origin + ":8443/licence/a", "http" + base.substr(5) + "/a", base + "/../admin", base + "/%2E%2e/admin",
        base + "/a/./b", base + "/a/..", base + "/..\\admin", base + "/a b", base + "/a\nb"})
    EXPECT_FALSE(url_fetchable(*config, url)) << url;
}

}  // namespace
}  // namespace config
