// Doubles for the hand-off tests: an account half (context, session record,
// vault items, signing), an account service that mints memberships with a
// test service key, and a device: a Service over a fresh folder whose node
// finds others through discovery the test feeds.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/handoff/service.h"
#include "app/util/random_id.h"
#include "document-codec/test_keyring.h"
#include "lan-transfer/base64url.h"
#include "lan-transfer/testing/issuer.h"

namespace handoff::testing {

using lan_transfer::testing::Issuer;
using lan_transfer::testing::kAccount;
using lan_transfer::testing::kEnvironment;
using nlohmann::json;
namespace base64url = lan_transfer::base64url;

inline constexpr const char* kAccessToken = "0123456789abcdef0123456789abcdef-session-token-of-the-test";
inline constexpr const char* kDeviceKeyIdA = "DeviceKeyAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
inline constexpr const char* kDeviceKeyIdB = "DeviceKeyBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBA";
inline constexpr const char* kRegisteredKey = "the-device-key-the-service-has-for-the-session";

inline const std::string kProject =
    R"({"kind":"tessaline-project","version":3,"project":{"designName":"Design","objects":[]}})";

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A project of about `size` bytes: objects of dense coordinates, as a large
// traced design holds them (the benchmarks' document).
inline std::string dense_project(std::size_t size) {
  std::string out = R"({"kind":"tessaline-project","version":3,"project":{"designName":"Big","objects":[)";
  std::string object = R"({"id":"o","points":[)";
  for (int i = 0; i < 200; ++i) object += std::to_string(i * 37 % 1000) + "." + std::to_string(i % 100) + ",";
  object += R"(0]})";
  while (out.size() + object.size() + 8 < size) out += object + ",";
  return out + object + "]}}";
}

inline std::string point_part(const Issuer& issuer, std::size_t from) {
  const auto& p = issuer.public_point();
  return base64url::encode({p.data() + from, 32});
}

// A membership token for a TLS key, issued at `issued_at` for `lifetime`.
inline std::string token_for(const Issuer& issuer, std::span<const std::uint8_t> tls_public_key,
                             std::string_view device_key_id, std::uint64_t issued_at, std::uint64_t lifetime,
                             std::string_view platform = "linux") {
  auto m = issuer.membership(lan_transfer::key_id(tls_public_key), issued_at, platform);
  m["device_key_id"] = device_key_id;
  m["expires_at"] = issued_at + lifetime;
  return issuer.token(m);
}

// The account half of one device.
class FakeAccount : public AccountPort {
 public:
  FakeAccount(const Issuer& issuer, std::string device_key_id)
      : context_{kEnvironment, point_part(issuer, 1), point_part(issuer, 33)} {
    record = {{"version", 1},
              {"environment", kEnvironment},
              {"deviceKeyId", std::move(device_key_id)},
              {"trustedServerTime", lan_transfer::now() - 60},
              {"session", {{"accessToken", kAccessToken}, {"profile", {{"accountId", kAccount}}}}}};
  }

  // The service generation the vault checks `generation` against.
  std::weak_ptr<State> state;
  std::mutex lock;
  json record;
  std::optional<std::string> key;
  std::optional<std::string> proof;
  bool enabled = true;
  std::string environment = kEnvironment;
  std::atomic<bool> refuse{false};
  std::vector<json> requests;
  // Runs before each vault request is served (outside the lock).
  std::function<void(const json&)> before;

  Result<AccountContext> resolve() override {
    std::lock_guard l(lock);
    AccountContext c = context_;
    c.environment = environment;
    return c;
  }

  Result<json> vault(std::string_view env, const json& request) override {
    if (before) before(request);
    std::lock_guard l(lock);
    requests.push_back(request);
    if (refuse || env != environment) return fail("account-storage-unavailable", "refused");
    if (request.contains("generation")) {
      auto s = state.lock();
      if (!s || request["generation"] != s->generation()) return fail(codes::cancelled, "old generation");
    }
    if (request.value("operation", "") == "sign") {
      const json& c = request["challenge"];
      if (!c.value("purpose", "").starts_with("handoff:") || c.value("publicKey", "") != kRegisteredKey) {
        return fail("account-storage-unavailable", "not a hand-off challenge of this key");
      }
      return json{{"signature", "signed-" + c.value("challengeId", "")}};
    }
    if (request.contains("key")) key = request["key"];
    if (request.contains("proof")) proof = request["proof"];
    if (request.contains("enabled")) enabled = request["enabled"];
    return json{{"record", record},
                {"key", key ? json(*key) : json()},
                {"proof", proof ? json(*proof) : json()},
                {"enabled", enabled}};
  }

 private:
  AccountContext context_;
};

// Leaves a TLS key and a membership for it in the vault, as an earlier
// configuration does: issued at `issued_at`, valid for `lifetime` seconds.
inline void store_membership(FakeAccount& account, const Issuer& issuer, std::uint64_t issued_at,
                             std::uint64_t lifetime) {
  const auto key = *lan_transfer::new_key();
  std::lock_guard l(account.lock);
  account.key = base64url::encode(key);
  account.proof = token_for(issuer, *lan_transfer::public_key(key), account.record["deviceKeyId"].get<std::string>(),
                            issued_at, lifetime);
}

// The account service: answers hand-off challenges and grants memberships.
class FakeAccountService {
 public:
  FakeAccountService(const Issuer& issuer, std::string device_key_id)
      : issuer_(issuer), device_key_id_(std::move(device_key_id)) {}

  std::mutex lock;
  std::vector<json> requests;
  bool down = false;
  std::optional<platform::HttpsAnswer> fixed;  // every request answers this
  json challenge_changes = json::object();     // members changed in the challenge answer

  HttpsFetch fetch() {
    return [this](const platform::HttpsRequest& r) -> engine::Result<platform::HttpsAnswer> {
      std::lock_guard l(lock);
      const json body = json::parse(r.body, nullptr, false);
      requests.push_back(body);
      if (down) return engine::Error{platform::kHttpsFailed, "no connection"};
      if (fixed) return *fixed;
      json answer;
      const std::string p = body.value("public_key", "");
      if (body.value("action", "") == "handoff_challenge") {
        answer = {{"ok", true},
                  {"environment", kEnvironment},
                  {"account_id", kAccount},
                  {"session_id", std::string(kAccessToken).substr(0, 32)},
                  {"challenge_id", "c0ffee00c0ffee00c0ffee00c0ffee00"},
                  {"nonce", "nonce-nonce-nonce-nonce-nonce-nonce-nonce-1"},
                  {"public_key", kRegisteredKey},
                  {"purpose", "handoff:" + util::sha256_hex(bytes_of(p))}};
        answer.update(challenge_changes);
      } else {
        auto point = base64url::decode(p);
        answer = {{"ok", true},
                  {"membership", token_for(issuer_, point.value_or(lan_transfer::Bytes{}), device_key_id_,
                                           lan_transfer::now(), 7 * 86400)}};
      }
      return platform::HttpsAnswer{200, {}, answer.dump()};
    };
  }

 private:
  const Issuer& issuer_;
  std::string device_key_id_;
};

// One device: its folders, account half, account service and discovery.
class Device {
 public:
  Device(const Issuer& issuer, const std::string& name, const char* device_key_id)
      : account(std::make_shared<FakeAccount>(issuer, device_key_id)), account_service(issuer, device_key_id) {
    root = std::filesystem::temp_directory_path() /
           ("handoff-" + std::to_string(::getpid()) + "-" + name + "-" + util::random_uuid());
    std::filesystem::create_directories(root);
    service.host = Host{protected_documents::Storage{root / "cache", root / "data", &document_codec::test_keyring},
                        account, account_service.fetch(), "https://account.test/licence",
                        lan_transfer::NodeOptions{{}, lan_transfer::injected_discovery(events)}};
    account->state = service.state;
  }
  ~Device() {
    service.state->suspend();
    std::filesystem::remove_all(root);
  }

  // The scope folder of the test account.
  std::filesystem::path folder() const {
    return root / "data" / "handoff-test-v1" / (std::string(kEnvironment) + "-" + kAccount);
  }

  // Lets this device's node see `other`'s node and waits until it is a peer.
  bool find(const Device& other) {
    auto theirs = other.service.state->current();
    auto mine = service.state->current();
    if (!theirs || !mine) return false;
    events->send(lan_transfer::Found{lan_transfer::full_service_name(theirs->node->instance_name()),
                                     {*lan_transfer::SocketAddress::parse("::1", theirs->node->port())}});
    for (int i = 0; i < 100; ++i) {
      for (const auto& p : mine->node->peers()) {
        if (p.id == theirs->node->own_id()) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string id() const { return service.state->current()->node->own_id(); }

  std::filesystem::path root;
  std::shared_ptr<lan_transfer::EventChannel> events = std::make_shared<lan_transfer::EventChannel>();
  std::shared_ptr<FakeAccount> account;
  FakeAccountService account_service;
  Service service;
};

}  // namespace handoff::testing
