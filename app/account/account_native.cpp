/*
 * Carries out the account vault's commands on a keyring. Decode turns the page's JSON into a
 * Request; account_native checks window and environment, takes the process-wide lock and runs the
 * method's code. Three stored items depend on each other: the device key, the session record that
 * names this key, and the clock with the latest trusted time. A record is checked against the
 * other two before it is stored or returned.
 */
#include "app/account/account_native.h"

#include <algorithm>
#include <array>
#include <limits>

#include "lan-transfer/base64url.h"
#include "lan-transfer/identity.h"

namespace account {
namespace {

// The largest integer up to which a JavaScript number is exact, 9007199254740991; a greater time
// in a record is refused.
constexpr std::int64_t kMaxSafeInteger = (std::int64_t{1} << 53) - 1;
constexpr std::size_t kMaxEmailBytes = 190;

engine::Error storage(std::string detail) { return engine::Error{kStorageUnavailable, std::move(detail)}; }

bool url_text(std::string_view text, std::size_t length) {
  return text.size() == length && std::ranges::all_of(text, [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
         });
}

bool lower_hex(std::string_view text, std::size_t length) {
  return text.size() == length &&
         std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// 32 lower-case hex digits (the session id), ".", 43 Base64url characters.
bool token(const Json& value) {
  // get_ref throws on a value of another type, so the type is tested first. The length is 32 + 1 +
  // 43 = 76, and testing it before the rest keeps text[32] and the substr calls in range.
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  return text.size() == 76 && lower_hex(std::string_view(text).substr(0, 32), 32) && text[32] == '.' &&
         url_text(std::string_view(text).substr(33), 43);
}

// A whole JSON number within the 64-bit range, as a signed value.
std::optional<std::int64_t> integer(const Json* value) {
  if (value == nullptr) return std::nullopt;
  // Parsed numbers without a sign arrive as unsigned, numbers set from a C++ int as signed; both
  // count. The unsigned test comes first because is_number_integer is true for unsigned values
  // too. A number written as 1.0 is a float and gives nullopt.
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return std::nullopt;
}

// The pointer leads into the object, so it is good only while that object lives unchanged. A value
// that is no object simply has no members, which suits records of unknown shape.
const Json* member(const Json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

const std::string* text_member(const Json& object, const char* name) {
  const Json* value = member(object, name);
  return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// The record's trusted time when it is a session record of this vault and
// device key; members beyond the checked ones are kept as they are.
engine::Result<std::uint64_t> check_record(const Json& record, const Vault& vault, const std::string& key_id) {
  auto version = integer(member(record, "version"));
  const std::string* environment = text_member(record, "environment");
  const std::string* device = text_member(record, "deviceKeyId");
  auto trusted = integer(member(record, "trustedServerTime"));
  if (version != 1 || !environment || *environment != vault.environment() || !device || *device != key_id || !trusted ||
      *trusted < 1 || *trusted > kMaxSafeInteger)
    return storage("the session record does not belong to this vault");
  const Json* session = member(record, "session");
  const Json* profile = session ? member(*session, "profile") : nullptr;
  const std::string* account_id = profile ? text_member(*profile, "accountId") : nullptr;
  const std::string* email = profile ? text_member(*profile, "email") : nullptr;
  const std::string* profile_environment = profile ? text_member(*profile, "environment") : nullptr;
  if (!account_id || !lower_hex(*account_id, 32) || !email || email->size() > kMaxEmailBytes ||
      email->find('@') == std::string::npos || !profile_environment || *profile_environment != vault.environment())
    return storage("the session record's profile is not valid");
  // The session pointer is set by now: account_id can only come from a profile, and the profile
  // from the session.
  const Json* access = member(*session, "accessToken");
  const Json* refresh = member(*session, "refreshToken");
  auto access_expires = integer(member(*session, "accessExpiresAt"));
  auto refresh_expires = integer(member(*session, "refreshExpiresAt"));
  // Both token checks stand before the comparison of the first 32 characters, which needs two
  // strings; equal prefixes mean one session id. The expiry times are held against each other, not
  // against the clock: 900 and 86400 pass, 900 and 900 do not.
  if (!access || !refresh || !token(*access) || !token(*refresh) ||
      access->get_ref<const std::string&>().compare(0, 32, refresh->get_ref<const std::string&>(), 0, 32) != 0 ||
      !access_expires || *access_expires <= 0 || !refresh_expires || *refresh_expires <= *access_expires)
    return storage("the session record's tokens are not valid");
  return static_cast<std::uint64_t>(*trusted);
}

// Invalid UTF-8 is replaced here, because the default handler of dump() throws on it.
std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json ok() { return Json{{"ok", true}}; }

// The device key's public point and id; `create` only for a fresh vault.
struct DeviceKey {
  std::string public_key;
  std::string key_id;
};
engine::Result<DeviceKey> device_key(const Vault& vault, bool create) {
  auto point = vault.public_key(create);
  if (!point) return point.error();
  return DeviceKey{encoded_public_key(*point), device_key_id(*point)};
}

engine::Result<Json> identity_or_sign(const Vault& vault, const Request& request) {
  // A key may be made only for a fresh vault: with a session or a clock
  // stored, a missing key is an error and never silently replaced.
  auto session = vault.read("session");
  // Two answers are nested here: the result says whether the keyring worked, the optional inside
  // whether the item exists. A failing keyring must not pass for an empty one, or a key could be
  // made beside a stored session.
  if (!session) return session.error();
  bool fresh = !*session;
  // Clearing removes the session but leaves the clock, so a vault that once held a session does
  // not become fresh again by signing out.
  if (fresh) {
    auto clock_item = vault.read("clock");
    if (!clock_item) return clock_item.error();
    fresh = !*clock_item;
  }
  auto key = device_key(vault, fresh);
  if (!key) return key.error();
  if (request.method == "identity") {
    auto clock = vault.clock();
    if (!clock) return clock.error();
    return Json{{"deviceKeyId", key->key_id},
                {"platform", "linux"},
                {"publicKey", key->public_key},
                {"trustedServerTime", *clock}};
  }
  if (!request.challenge) return storage("sign needs a challenge");
  auto message = device_message(*request.challenge, vault, key->public_key);
  if (!message) return message.error();
  auto signature = vault.sign(*message);
  if (!signature) return signature.error();
  return Json{{"signature", lan_transfer::base64url::encode(*signature)}};
}

// Nothing is written until the record, the time and the size have all passed, so a refused record
// leaves the vault as it was.
engine::Result<Json> write_record(const Vault& vault, const Request& request, const Clock& now_of) {
  if (!request.record) return storage("write needs a record");
  auto key = device_key(vault, false);
  if (!key) return key.error();
  auto trusted = check_record(*request.record, vault, key->key_id);
  if (!trusted) return trusted.error();
  auto now = now_of();
  if (!now) return storage(now.error().detail);
  auto clock = vault.clock();
  if (!clock) return clock.error();
  const std::uint64_t t = *trusted, c = *clock;
  std::uint64_t stored_time = std::max({t, c, *now});
  // Adding to the device time avoids a subtraction that could wrap in unsigned numbers. With a
  // stored clock of 1000, a device at 700 still passes, since 700 + 300 is not less than 1000. At
  // 699 the branch is taken: a record time of 999 is 300 away and becomes the new clock, one of
  // 1000 is 301 away and is refused.
  if (*now + kClockSlack < c) {
    // The device clock is far behind the stored one. Either it was set back,
    // or the stored clock came from a device clock that once ran ahead and
    // has been corrected since. A record whose time agrees with the device
    // clock (the service's time of a fresh sign-in) tells the second case:
    // it is taken, and "clock" comes back to it.
    const std::uint64_t gap = t > *now ? t - *now : *now - t;
    if (gap > kClockSlack) return storage("the device clock is behind the trusted time");
    stored_time = std::max(t, *now);
  }
  Json record = *request.record;
  record["trustedServerTime"] = stored_time;
  // Measured with the new time in place, since a longer number can push a record over the limit.
  const std::string text = compact(record);
  if (text.size() > kMaxItemBytes) return storage("the session record is too large");
  if (auto w = vault.write("clock", std::to_string(stored_time)); !w) return w.error();
  if (auto w = vault.write("session", text); !w) return w.error();
  return ok();
}

// After a write: the other environment's session goes, and the production
// service remembers this environment.
engine::Status remember_desktop_context(platform::SecretStore& store, std::string_view environment) {
  // Relies on the caller having checked the name: whatever is not the sandbox counts as production
  // here.
  const std::string_view other = environment == kSandbox ? kProduction : kSandbox;
  if (auto removed = Vault(store, std::string(other)).remove("session"); !removed) return removed;
  // Each keyring write is saved to disk: a name that stands already is kept.
  const Vault production(store, std::string(kProduction));
  auto remembered = production.read(kActiveContextItem);
  if (!remembered) return remembered.error();
  if (*remembered == environment) return engine::Ok{};
  return production.write(kActiveContextItem, environment);
}

// Stops at the first failure, with the remembered environment last: the name is still there when a
// session could not be removed.
engine::Status forget_sessions(platform::SecretStore& store) {
  const Vault production(store, std::string(kProduction)), sandbox(store, std::string(kSandbox));
  if (auto removed = production.remove("session"); !removed) return removed;
  if (auto removed = sandbox.remove("session"); !removed) return removed;
  return production.remove(kActiveContextItem);
}

}  // namespace

// Made on first use, which C++ guards against racing threads. A std::mutex must not be locked
// twice by one thread, so code that already holds it calls read_record and not account_native.
std::mutex& vault_lock() {
  static std::mutex lock;
  return lock;
}

std::optional<Challenge> challenge_from(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  Challenge out;
  const std::pair<const char*, std::string*> required[] = {
      {"environment", &out.environment},  {"accountId", &out.account_id}, {"sessionId", &out.session_id},
      {"challengeId", &out.challenge_id}, {"nonce", &out.nonce},          {"publicKey", &out.public_key}};
  std::size_t known = 0;
  for (const auto& [name, slot] : required) {
    const std::string* text = text_member(value, name);
    if (!text) return std::nullopt;
    *slot = *text;
    ++known;
  }
  if (const Json* purpose = member(value, "purpose")) {
    if (!purpose->is_string()) return std::nullopt;
    out.purpose = purpose->get<std::string>();
    ++known;
  }
  // Counting finds foreign members without a list of them: six required texts and an added
  // "expiresAt" make a size of 7 against 6 known, and the challenge is refused.
  if (value.size() != known) return std::nullopt;
  return out;
}

engine::Result<std::string> device_message(const Challenge& challenge, const Vault& vault,
                                           const std::string& public_key) {
  const std::string_view purpose = challenge.purpose;
  // substr(8) skips "handoff:" and runs only once that prefix is known to be there, so it cannot
  // go past the end.
  const bool purpose_ok =
      purpose == kBindPurpose || (purpose.starts_with("handoff:") && lower_hex(purpose.substr(8), 64));
  if (!purpose_ok || challenge.environment != vault.environment() || !lower_hex(challenge.account_id, 32) ||
      !lower_hex(challenge.session_id, 32) || !lower_hex(challenge.challenge_id, 32) ||
      !url_text(challenge.nonce, 43) || challenge.public_key != public_key)
    return storage("the challenge is not acceptable");
  std::string message = "kiv-account-device-v1";
  // The order of this list is the order a verifier must use. None of the checked fields can
  // contain a line break, so the lines cannot shift.
  for (const std::string* line : {&challenge.environment, &challenge.purpose, &challenge.account_id,
                                  &challenge.session_id, &challenge.challenge_id, &challenge.nonce, &public_key})
    message += "\n" + *line;
  return message;
}

engine::Result<Json> read_record(const Vault& vault, const Clock& now_of) {
  auto stored = vault.read("session");
  if (!stored) return stored.error();
  if (!*stored) return Json{{"record", nullptr}};
  Json record = Json::parse(**stored, nullptr, false);
  if (record.is_discarded()) return storage("the stored session is not JSON");
  auto key = device_key(vault, false);
  if (!key) return key.error();
  auto trusted = check_record(record, vault, key->key_id);
  if (!trusted) return trusted.error();
  auto now = now_of();
  if (!now) return storage(now.error().detail);
  auto clock = vault.clock();
  if (!clock) return clock.error();
  // A record must be no older than the clock, to the second, while the device may lag by
  // kClockSlack: with a clock of 1000, a record of 999 fails and a device at 700 passes.
  if (*trusted < *clock || *now + kClockSlack < *clock) return storage("the device clock is behind the trusted time");
  if (*trusted < *now) {
    record["trustedServerTime"] = *now;
    const std::string text = compact(record);
    if (text.size() > kMaxItemBytes) return storage("the session record is too large");
    // The clock goes first. If the session write then fails, the old record lies behind the clock
    // and the next read refuses it.
    if (auto w = vault.write("clock", std::to_string(*now)); !w) return w.error();
    if (auto w = vault.write("session", text); !w) return w.error();
  }
  return Json{{"record", std::move(record)}};
}

engine::Result<Json> account_native(std::string_view window, const Request& request, const Keyring& keyring) {
  if (window != kMainWindow) return storage("called from another window");
  if (!is_environment(request.environment)) return storage("unknown environment");
  std::lock_guard lock(vault_lock());
  const Vault vault(keyring.store, request.environment);
  const std::string& method = request.method;
  if (method == "identity" || method == "sign") return identity_or_sign(vault, request);
  if (method == "read") return read_record(vault, keyring.now);
  if (method == "write") {
    auto written = write_record(vault, request, keyring.now);
    if (!written) return written;
    // The record is stored even when this fails; the failure is the answer.
    if (auto remembered = remember_desktop_context(keyring.store, request.environment); !remembered)
      return remembered.error();
    return written;
  }
  if (method == "clear") {
    // The asked environment comes first, so its session is gone even when removing the other one
    // fails.
    if (auto removed = vault.remove("session"); !removed) return removed.error();
    if (auto forgotten = forget_sessions(keyring.store); !forgotten) return forgotten.error();
    return ok();
  }
  return storage("unknown method");
}

}  // namespace account

std::optional<account::Request> commands::Decode<account::Request>::from(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  account::Request out;
  for (const auto& [name, member] : value.items()) {
    if (name == "environment" || name == "method") {
      if (!member.is_string()) return std::nullopt;
      (name == "environment" ? out.environment : out.method) = member.get<std::string>();
    } else if (name == "record") {
      // A null record counts as none; the shape of others is left to check_record.
      if (!member.is_null()) out.record = member;
    } else if (name == "challenge") {
      if (member.is_null()) continue;
      out.challenge = account::challenge_from(member);
      if (!out.challenge) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!value.contains("environment") || !value.contains("method")) return std::nullopt;
  return out;
}
