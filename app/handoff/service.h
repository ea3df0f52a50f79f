// What the hand-off service works with: the account half it asks for the
// account context and its vault items, the storage it keeps files in, the
// HTTPS client it reaches the account service with, and how it starts
// transfer nodes. Tests build a Service of their own with doubles; the
// commands use the process-wide one.
//
//   handoff::Service& s = handoff::service();
//   auto running = s.state->current();
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/handoff/codes.h"
#include "app/handoff/state.h"
#include "app/platform/https_client.h"
#include "app/protected_documents/storage.h"
#include "lan-transfer/node.h"

namespace handoff {

// The account context: the environment this installation talks to and the
// account service's signing key there (x and y in URL-safe Base64).
struct AccountContext {
  std::string environment;
  std::string public_key_x;
  std::string public_key_y;
};

// The account half, as hand-off needs it. Its error codes do not matter
// here: every failure becomes "handoff.account".
class AccountPort {
 public:
  virtual ~AccountPort() = default;
  // The remembered account context.
  virtual Result<AccountContext> resolve() = 0;
  // The hand-off vault of `environment`: stores `key`, `proof` and
  // `enabled` when the request carries them, signs a `challenge` for
  // operation "sign", refuses a request whose `generation` is no longer the
  // service generation, and answers {record, key, proof, enabled}.
  virtual Result<nlohmann::json> vault(std::string_view environment, const nlohmann::json& request) = 0;
};

using HttpsFetch = std::function<engine::Result<platform::HttpsAnswer>(const platform::HttpsRequest&)>;

struct Host {
  protected_documents::Storage storage;
  // Null until an account half is present: nothing is then admitted.
  std::shared_ptr<AccountPort> account;
  HttpsFetch fetch = platform::https_fetch;
  // The account service base: an HTTPS origin followed by "/licence".
  std::string service_base;
  // The transfer node's timing and discovery (tests inject both).
  lan_transfer::NodeOptions node;
};

struct Service {
  Host host;
  std::shared_ptr<State> state = std::make_shared<State>();
};

// The vault of the account half for `environment`: every failure, and a
// missing account half, is "handoff.account".
Result<nlohmann::json> vault(const Host& host, std::string_view environment, const nlohmann::json& request);

// The account id of a vault answer's session record
// (record.session.profile.accountId) when it is 32 lower-case hex digits.
std::optional<std::string> record_account_id(const nlohmann::json& record);

// The process's service: the application's storage, the platform's HTTPS
// client and discovery, the configured account service base.
Service& service();

// The generation of the process's service, for the account vault's check.
std::uint64_t generation();

}  // namespace handoff
