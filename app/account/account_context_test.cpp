/*
 * Checks the account context at two levels: first how pinned() takes keys from the configuration
 * text, which needs no keyring, then the command itself. The command runs against the system
 * keyring for the remembered environment, and against a failing store in memory for the storage
 * error. A table drives the keyring part, each case setting up the one item it depends on.
 */
#include "app/account/account_context.h"

#include <gtest/gtest.h>

#include "app/account/pinned.h"
#include "app/account/resolve.h"
#include "app/platform/keyring_session_testing.h"
#include "app/platform/secret_store_memory.h"

namespace account {
namespace {

// The lines hold traps for the parser: a longer name that begins like the wanted one, mixed line
// endings and a repeated name. A prefix match would give "not-this-one", a last-match rule
// "second-x".
constexpr std::string_view kConfig =
    "VITE_ACCOUNT_ENABLED=true\r\n"
    "VITE_ACCOUNT_PUBLIC_KEY_XX=not-this-one\n"
    "VITE_ACCOUNT_PUBLIC_KEY_X=production-x\n"
    "VITE_ACCOUNT_PUBLIC_KEY_Y=production-y\r\n"
    "VITE_ACCOUNT_PUBLIC_KEY_X=second-x\n";

TEST(Pinned, TakesTheFirstKeyLinesOfTheTextAndTheBuiltInSandboxKey) {
  auto production = pinned(kProduction, kConfig);
  ASSERT_TRUE(production);
  EXPECT_EQ(production->public_key.x, "production-x");
  EXPECT_EQ(production->public_key.y, "production-y");  // the carriage return dropped
  auto sandbox = pinned(kSandbox, kConfig);
  ASSERT_TRUE(sandbox);
  EXPECT_EQ(sandbox->environment, kSandbox);
  EXPECT_EQ(sandbox->public_key.x, sandbox_public_key().x);
  EXPECT_EQ(to_json(*production).dump(),
            R"({"environment":"production","publicKey":{"x":"production-x","y":"production-y"}})");
  // Without the production lines neither environment has a context.
  EXPECT_EQ(pinned(kSandbox, "VITE_ACCOUNT_PUBLIC_KEY_X=x\n").error().code, kContextUnavailable);
}

TEST(Pinned, TheEmbeddedTextHoldsBothKeysAndTheUpdateHost) {
  const std::string_view text = embedded_config_text();
  auto context = pinned(kProduction, text);
  ASSERT_TRUE(context);
  // 43 Base64url characters without padding hold 32 bytes, one P-256 coordinate.
  EXPECT_EQ(context->public_key.x.size(), 43u);
  EXPECT_EQ(context->public_key.y.size(), 43u);
  EXPECT_EQ(sandbox_public_key().x.size(), 43u);
  EXPECT_NE(sandbox_public_key().x, context->public_key.x);
  EXPECT_TRUE(config_value(text, "VITE_UPDATE_HOST").value_or("").starts_with("https://"));
}

// The remembered environment on the real keyring, and the command's checks.
TEST(AccountContext, ResolvesTheRememberedEnvironment) {
  TESSALINE_NEED_KEYRING();
  platform::SecretStore& store = platform::system_secret_store();
  const std::string service = service_name(kProduction);
  struct Case {
    const char* label;
    std::optional<std::string> item;  // "active-context", nullopt: none
    std::optional<std::string> login_environment;
    std::string window;
    std::string expected;  // the environment, or the error code
  };
  const Case cases[] = {
      {"no item", std::nullopt, std::nullopt, "main", "production"},
      {"sandbox remembered", "sandbox", std::nullopt, "main", "sandbox"},
      {"production asked while sandbox remembered", "sandbox", "production", "main", "production"},
      {"sandbox asked", std::nullopt, "sandbox", "main", "sandbox"},
      {"a capital letter", "Sandbox", std::nullopt, "main", kContextUnavailable},
      {"a third environment asked", std::nullopt, "staging", "main", kContextUnavailable},
      {"another window", std::nullopt, std::nullopt, "help", kContextUnavailable},
      {"another window asking for production", std::nullopt, "production", "help", kContextUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A case without an item has to remove it, since the case before may have left one; removal
    // therefore must also succeed when nothing is stored.
    ASSERT_TRUE(c.item ? store.write(service, kActiveContextItem, *c.item) : store.remove(service, kActiveContextItem));
    auto context = account_context(c.window, c.login_environment, store, kConfig);
    // On failure the error code stands in for the environment, so one column covers both outcomes.
    EXPECT_EQ(context ? context->environment : context.error().code, c.expected);
    // Asking for an environment never changes the remembered one.
    auto item = store.read(service, kActiveContextItem);
    ASSERT_TRUE(item);
    // Both sides are optionals, so this also proves that a missing item stays missing: falling
    // back to production must not write that name down.
    EXPECT_EQ(*item, c.item);
  }
  // Leaves no remembered environment in the system keyring for the tests that follow.
  ASSERT_TRUE(store.remove(service, kActiveContextItem));
}

TEST(AccountContext, AKeyringThatFailsIsAStorageError) {
  platform::MemorySecretStore store;
  store.set_failing(true);
  EXPECT_EQ(resolve(store, kConfig).error().code, kStorageUnavailable);
  EXPECT_EQ(account_context("main", std::nullopt, store, kConfig).error().code, kStorageUnavailable);
  EXPECT_TRUE(account_context("main", "sandbox", store, kConfig));  // reads nothing
}

}  // namespace
}  // namespace account
