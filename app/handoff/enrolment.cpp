/*
 * Turns hand-off on for the signed-in account. `configure` suspends the running service, asks the
 * vault for the stored choice, key and membership, renews the membership through a challenge and a
 * grant where needed, then starts a node and installs it. The generation taken at the start goes
 * with the vault's reads and writes and with the install, so that a run overtaken by a later one
 * can be told apart. A run that ends early leaves hand-off suspended.
 */
#include "app/handoff/enrolment.h"

#include "app/config/app_config.h"
#include "app/handoff/receiver.h"
#include "app/handoff/store.h"
#include "app/util/random_id.h"
#include "lan-transfer/base64url.h"

namespace handoff {
namespace {

using lan_transfer::Bytes;
using nlohmann::json;
namespace base64url = lan_transfer::base64url;

// The member `key` of an object, or null (also for a value that is no object).
const json& member(const json& object, const char* key) {
  // Static because the function returns a reference. A member that is found is a reference into
  // `object`, so it is valid just as long as that object lives.
  static const json none;
  if (!object.is_object()) return none;
  const auto it = object.find(key);
  return it == object.end() ? none : *it;
}

std::optional<std::string> string_at(const json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Parsed text gives an unsigned number for 12, but not for -12 or 12.0. A value built in C++ from
// a plain int does not count as unsigned either, so such records need unsigned types.
std::optional<std::uint64_t> unsigned_at(const json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<std::uint64_t>();
}

// The stored membership when it still verifies for this key now.
std::optional<std::pair<std::string, lan_transfer::Membership>> stored_membership(
    const json& answer, const lan_transfer::Trust& trust, std::span<const std::uint8_t> public_key) {
  // A proof that is missing, expired or made for another key is no error; it leads `configure` to
  // ask for a new one.
  auto proof = string_at(answer, "proof");
  if (!proof) return std::nullopt;
  auto membership = trust.verify(*proof, public_key, lan_transfer::now());
  if (!membership) return std::nullopt;
  return std::pair{std::move(*proof), std::move(*membership)};
}

}  // namespace

// For platform "macos" and a device key id that starts with 3fa9c1, the name is "Mac · 3fa9c". Any
// platform not listed is shown as Windows.
std::string device_name(const lan_transfer::Membership& membership) {
  const std::string& p = membership.platform;
  const char* label = p == "macos"     ? "Mac"
                      : p == "ios"     ? "iPad"
                      : p == "android" ? "Android"
                      : p == "linux"   ? "Linux"
                                       : "Windows";
  return std::string(label) + " \u00B7 " + membership.device_key_id.substr(0, 5);
}

Result<lan_transfer::Trust> trust_of(const AccountContext& context, const json& record) {
  auto x = base64url::decode(context.public_key_x);
  auto y = base64url::decode(context.public_key_y);
  auto account_id = record_account_id(record);
  auto time = unsigned_at(record, "trustedServerTime");
  if (!x || !y || !account_id || !time) return fail(codes::account, "the account context or record is unusable");
  // The braces make one byte of value 4, the mark of an uncompressed point; parentheses would make
  // four zero bytes. With halves of 32 bytes the key is 1 + 32 + 32 = 65 bytes long.
  Bytes key{4};
  key.insert(key.end(), x->begin(), x->end());
  key.insert(key.end(), y->begin(), y->end());
  return lan_transfer::Trust{context.environment, std::move(*account_id), std::move(key), *time};
}

// The error code steers the caller: `configure` falls back on a stored membership for a network
// error alone. A 503 or a malformed answer therefore lets a valid stored one serve, while a 401
// means that the session was refused and ends the run.
Result<json> post(const Host& host, std::string_view environment, const json& request) {
  platform::HttpsRequest call;
  call.url = host.service_base + (environment == "sandbox" ? "/account-sandbox.php" : "/account.php");
  call.method = "POST";
  call.headers = {{"Content-Type", "application/json"}};
  call.body = request.dump();
  call.timeout = kServiceTimeout;
  call.max_answer_bytes = kMaxServiceAnswer;
  auto answer = host.fetch(call);
  if (!answer) return fail(codes::network, "the account service cannot be reached");
  // The fetch function belongs to the host and can be replaced, so the limit is checked here again
  // and not left to it.
  if (answer->body.size() > kMaxServiceAnswer) return fail(codes::network, "the account service answered too much");
  if (answer->status == 401) return fail(codes::account, "the account service refused the session");
  if (answer->status < 200 || answer->status > 299) return fail(codes::network, "the account service failed");
  auto value = json::parse(answer->body, nullptr, false);
  // `ok` must be the JSON value true; a missing member reads as null and fails like any other
  // value.
  if (value.is_discarded() || !value.is_object() || member(value, "ok") != true) {
    return fail(codes::network, "the account service answered badly");
  }
  return value;
}

// Takes two requests, with a signature by the vault in between. The result is the token as the
// service sent it; `configure` hands it to `lan_transfer::identity` together with the key and the
// trust.
Result<std::string> renew(const Host& host, const AccountContext& context, const json& record,
                          std::span<const std::uint8_t> public_key) {
  auto access_token = string_at(member(record, "session"), "accessToken");
  auto account_id = record_account_id(record);
  if (!access_token || !account_id) return fail(codes::account, "the session has no access token");
  const std::string p = base64url::encode(public_key);

  auto challenge = post(host, context.environment,
                        {{"action", "handoff_challenge"}, {"access_token", *access_token}, {"public_key", p}});
  if (!challenge) return challenge.error();
  const std::string purpose =
      "handoff:" + util::sha256_hex({reinterpret_cast<const std::uint8_t*>(p.data()), p.size()});
  auto session_id = string_at(*challenge, "session_id");
  // A missing string compares as unequal, so it is refused like a wrong one. The length check
  // comes first because a token shorter than 32 characters could otherwise equal an equally short
  // session id. Nothing is signed before all of these match.
  if (string_at(*challenge, "environment") != context.environment ||
      string_at(*challenge, "account_id") != account_id || !session_id || session_id->size() != 32 ||
      access_token->compare(0, 32, *session_id) != 0 || string_at(*challenge, "purpose") != purpose) {
    return fail(codes::authentication, "the challenge is not for this session and key");
  }

  // Passes the service's values on under the names the vault uses; one that the service left out
  // goes as null.
  const json sign = {{"operation", "sign"},
                     {"challenge",
                      {{"environment", context.environment},
                       {"accountId", member(*challenge, "account_id")},
                       {"sessionId", member(*challenge, "session_id")},
                       {"challengeId", member(*challenge, "challenge_id")},
                       {"nonce", member(*challenge, "nonce")},
                       {"publicKey", member(*challenge, "public_key")},
                       {"purpose", member(*challenge, "purpose")}}}};
  auto signed_answer = vault(host, context.environment, sign);
  if (!signed_answer) return signed_answer.error();
  auto signature = string_at(*signed_answer, "signature");
  if (!signature) return fail(codes::account, "the vault did not sign");

  auto grant = post(host, context.environment,
                    {{"action", "handoff_grant"},
                     {"access_token", *access_token},
                     {"public_key", p},
                     {"challenge_id", member(*challenge, "challenge_id")},
                     {"nonce", member(*challenge, "nonce")},
                     {"signature", *signature}});
  if (!grant) return grant.error();
  auto membership = string_at(*grant, "membership");
  if (!membership) return fail(codes::authentication, "the grant carries no membership");
  return std::move(*membership);
}

Result<json> configure(const Service& service, std::optional<bool> enabled) {
  const Host& host = service.host;
  State& state = *service.state;
  // Comes before everything else, so the old node is not in use while the account is read again,
  // and the number marks this run's requests.
  const std::uint64_t generation = state.suspend();

  if (!host.account) return fail(codes::account, "no account half");
  auto context = host.account->resolve();
  if (!context) return fail(codes::account, "no account context");
  json request = {{"generation", generation}};
  // Left out when the caller has no choice to make, so that the vault answers with the stored one.
  if (enabled) request["enabled"] = *enabled;
  auto stored = vault(host, context->environment, request);
  if (!stored) return stored.error();
  // Hand-off that is off ends here, before any key is made or the account service is asked.
  if (member(*stored, "enabled") != true) return json{{"enabled", false}, {"active", false}};

  const json record = member(*stored, "record");
  auto trust = trust_of(*context, record);
  if (!trust) return trust.error();
  auto scope_text = scope(trust->environment, trust->account_id);
  if (!scope_text) return scope_text.error();
  auto store = Store::open(host.storage, *scope_text);
  if (!store) return store.error();
  {
    // The purge needs the queue to itself. The block ends the lock before the slow network calls
    // below.
    std::lock_guard queue(state.queue());
    if (auto purged = store->start_up_purge(); !purged) return purged.error();
  }

  Bytes key;
  if (auto text = string_at(*stored, "key")) {
    auto decoded = base64url::decode(*text);
    if (!decoded) return fail(codes::authentication, "the stored TLS key does not decode");
    key = std::move(*decoded);
  } else {
    // A new key is not stored until its membership is there as well. If the renewal fails, the key
    // is dropped and the next run makes another.
    auto fresh = lan_transfer::new_key();
    if (!fresh) return fresh.error();
    key = std::move(*fresh);
  }
  auto public_key = lan_transfer::public_key(key);
  if (!public_key) return fail(codes::authentication, "the TLS key is unusable");

  auto reusable = stored_membership(*stored, *trust, *public_key);
  std::string token;
  // Young enough means within the reuse time, border included: issued at 1000 with a reuse time of
  // 100, it serves without a request at 1100 but not at 1101. An older one that still verifies is
  // kept as the fallback.
  if (reusable && reusable->second.issued_at + kReuseMembership >= lan_transfer::now()) {
    token = reusable->first;
  } else {
    auto renewed = renew(host, *context, record, *public_key);
    if (renewed) {
      token = std::move(*renewed);
    } else if (renewed.error().code == codes::network && reusable) {
      token = reusable->first;  // the service is down: the stored one serves
                                // until it expires
    } else {
      return renewed.error();
    }
  }

  auto identity = lan_transfer::identity(key, token, *trust);
  if (!identity) return identity.error();
  // A copy, because the identity is moved into the node below while the expiry is still needed
  // afterwards.
  const lan_transfer::Membership membership = identity->membership;
  // A record without a device key id fails here too, since no value differs from any string.
  if (string_at(record, "deviceKeyId") != membership.device_key_id) {
    return fail(codes::authentication, "the membership is for another device key");
  }
  const std::string name = device_name(membership);

  // Key and proof are stored together, because the proof verifies for this key alone, and before
  // the node starts. If the generation is stale by now, the vault refuses and no node is started.
  if (auto kept = vault(host, context->environment,
                        {{"key", base64url::encode(key)}, {"proof", token}, {"generation", generation}});
      !kept) {
    return kept.error();
  }

  auto receiver = std::make_shared<Receiver>(
      service, Receiver::Run{trust->environment, trust->account_id, *scope_text, generation, membership.expires_at});
  auto node =
      lan_transfer::Node::start(std::move(*identity), *trust, name, std::string(config::kVersion), receiver, host.node);
  if (!node) return node.error();
  // A suspend may have come while the node was starting, so the install gets the generation as
  // well. If it is refused, its error is the answer and hand-off is not reported as active.
  if (auto installed = state.install(generation, std::move(*node), *scope_text, membership.expires_at); !installed) {
    return installed.error();
  }
  return json{{"enabled", true}, {"active", true}, {"expiresAt", membership.expires_at}, {"name", name}};
}

}  // namespace handoff
