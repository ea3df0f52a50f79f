// The account context: which environment of the account service this
// installation talks to, and the key that environment's service signs with.
//
// Two environments exist, "production" and "sandbox", each with a keyring
// service of its own ("com.harlowen.tessaline.account.v1." + environment).
// The remembered environment is the "active-context" item of the production
// service: it follows the stored session (account_native.h) and is only
// read here.
//
//   account_context {loginEnvironment?: "production" | "sandbox"}  (main window only)
//     -> {environment, publicKey: {x, y}}
//
//   auto context = account::account_context("main", std::nullopt, store, account::embedded_config_text());
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/platform/secret_store.h"
#include "engine/result.h"

namespace account {

using Json = nlohmann::json;

// The error codes of the account commands.
inline constexpr const char* kContextUnavailable = "account-context-unavailable";
inline constexpr const char* kStorageUnavailable = "account-storage-unavailable";
inline constexpr const char* kNetworkUnavailable = "account-network-unavailable";

inline constexpr std::string_view kProduction = "production";
inline constexpr std::string_view kSandbox = "sandbox";
// The only window whose page may use the account and hand-off commands.
inline constexpr std::string_view kMainWindow = "main";
// The production service's item that names the stored session's environment.
inline constexpr std::string_view kActiveContextItem = "active-context";

// Exactly "production" or "sandbox", byte for byte.
bool is_environment(std::string_view name);

// The keyring service of an environment.
std::string service_name(std::string_view environment);

// A P-256 point as its two coordinates, 32 bytes each in URL-safe Base64
// without padding.
struct PublicKey {
  std::string x;
  std::string y;
};

struct Context {
  std::string environment;
  PublicKey public_key;
};

// {environment, publicKey: {x, y}}, members in that order.
Json to_json(const Context& context);

// The command body: the context of `login_environment` when given, else the
// remembered one (resolve.h). Another window than "main", or an environment
// other than the two, is kContextUnavailable.
engine::Result<Context> account_context(std::string_view window, const std::optional<std::string>& login_environment,
                                        platform::SecretStore& store, std::string_view config_text);

}  // namespace account
