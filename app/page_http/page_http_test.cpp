/*
 * Checks that fetch refuses bad calls with the exact error text, which is carried in the error's
 * code. Calls are built as JSON bodies, so argument decoding is tested along with the URL check.
 */
#include "app/page_http/page_http.h"

#include <gtest/gtest.h>

namespace page_http {
namespace {

using commands::Json;

// Fills in what fetch decodes: the content type and the arguments as the bytes of a JSON text.
commands::Call call_with(const Json& args) {
  commands::Call call;
  call.name = kOperation;
  call.content_type = "application/json";
  const std::string text = args.dump();
  call.body.assign(text.begin(), text.end());
  return call;
}

// Every case is answered before any connection is tried.
TEST(PageHttp, RefusesBeforeConnecting) {
  auto config = config::build_config();
  ASSERT_TRUE(config);
  const std::string base(config::kAccountServiceBase);
  struct Case {
    const char* label;
    Json args;
    std::string error;
  };
  // The second URL does begin with the base and a slash, so it shows that ".." is refused even
  // behind the right prefix.
  const Case cases[] = {
      {"another host",
       {{"url", "https://elsewhere.example/licence/account.php"}},
       "url not allowed: https://elsewhere.example/licence/account.php"},
      {"out of the base", {{"url", base + "/../admin"}}, "url not allowed: " + base + "/../admin"},
      {"no url", {{"method", "POST"}}, "invalid arguments for command http_fetch: key url is missing"},
      {"headers that are not texts",
       {{"url", base + "/account.php"}, {"headers", {{"Accept", 1}}}},
       "invalid arguments for command http_fetch: key headers must be an object of texts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto reply = fetch(*config, call_with(c.args));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().code, c.error);
  }
}

}  // namespace
}  // namespace page_http
