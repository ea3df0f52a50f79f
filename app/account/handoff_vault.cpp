/*
 * Answers one hand-off request from the vault of an environment. Under the vault lock it compares
 * the generation, reads the session record, then either signs a challenge or stores the members
 * present and reads the three items back. The first error ends the request, and a member written
 * before it stays written.
 */
#include "app/account/handoff_vault.h"

#include "app/util/utf8.h"
#include "lan-transfer/base64url.h"

namespace account {
namespace {

engine::Error storage(std::string detail) { return engine::Error{kStorageUnavailable, std::move(detail)}; }

engine::Result<Json> sign_for_handoff(const Vault& vault, const Json& request, const Json& record) {
  auto challenge_member = request.find("challenge");
  auto challenge = challenge_member == request.end() ? std::nullopt : challenge_from(*challenge_member);
  if (!challenge) return storage("the hand-off challenge cannot be read");
  auto point = vault.public_key(false);
  if (!point) return point.error();
  auto message = device_message(*challenge, vault, encoded_public_key(*point));
  if (!message) return message.error();
  static const Json::json_pointer kAccountId("/session/profile/accountId");
  // The prefix keeps challenges for other purposes from being signed on this path. contains comes
  // before at, which throws when the record lacks the account.
  if (!challenge->purpose.starts_with("handoff:") || !record.is_object() || !record.contains(kAccountId) ||
      record.at(kAccountId) != challenge->account_id)
    return storage("the hand-off challenge is not for the signed-in account");
  auto signature = vault.sign(*message);
  if (!signature) return signature.error();
  return Json{{"signature", lan_transfer::base64url::encode(*signature)}};
}

// Stores one text member when the request has it.
engine::Status store_text(const Vault& vault, const Json& request, const char* name, const char* item,
                          std::size_t limit) {
  // A missing member is no error: the stored item stays as it was.
  auto it = request.find(name);
  if (it == request.end()) return engine::Ok{};
  if (!it->is_string() || it->get_ref<const std::string&>().size() > limit)
    return storage(std::string(name) + " is not a text of the allowed size");
  return vault.write(item, it->get_ref<const std::string&>());
}

// A stored text item as JSON: the text, or null when absent.
engine::Result<Json> text_item(const Vault& vault, const char* item) {
  auto stored = vault.read(item);
  if (!stored) return stored.error();
  if (!*stored) return Json(nullptr);
  // Checked before the text enters JSON, because nlohmann's dump throws by default on bytes that
  // are not UTF-8.
  if (!util::valid_utf8(**stored)) return storage(std::string(item) + " is not UTF-8");
  return Json(std::move(**stored));
}

}  // namespace

engine::Result<Json> handoff_vault(std::string_view environment, const Json& request, const Keyring& keyring,
                                   std::uint64_t current_generation) {
  if (!is_environment(environment)) return storage("unknown environment");
  if (!request.is_object()) return storage("the request is not an object");
  std::lock_guard lock(vault_lock());
  auto generation = request.find("generation");
  // nlohmann keeps signed and unsigned integers apart: a 3 built from a C++ int is signed and
  // needs the second test. Without a generation no comparison is made.
  const bool counted =
      generation != request.end() &&
      (generation->is_number_unsigned() || (generation->is_number_integer() && generation->get<std::int64_t>() >= 0));
  // Must come before read_record, which advances the trusted time: a request with generation 3
  // when the current one is 4 may change nothing.
  if (counted && generation->get<std::uint64_t>() != current_generation)
    return engine::Error{kHandoffCancelled, "the hand-off generation moved on"};
  const Vault vault(keyring.store, std::string(environment));
  auto read = read_record(vault, keyring.now);
  if (!read) return read.error();
  // Refers into read, which must outlive the answer built below.
  const Json& record = (*read)["record"];
  auto operation = request.find("operation");
  // Signing returns here, so a key, proof or enabled in the same request is not stored.
  if (operation != request.end() && *operation == "sign") return sign_for_handoff(vault, request, record);

  if (auto s = store_text(vault, request, "key", "handoff-key", kMaxHandoffKeyBytes); !s) return s.error();
  if (auto s = store_text(vault, request, "proof", "handoff-proof", kMaxHandoffProofBytes); !s) return s.error();
  if (auto enabled = request.find("enabled"); enabled != request.end()) {
    if (!enabled->is_boolean()) return storage("enabled is not a boolean");
    if (auto w = vault.write("handoff-enabled", enabled->get<bool>() ? "true" : "false"); !w) return w.error();
  }
  // Read back from the vault, so members the request left out show their stored values.
  auto key = text_item(vault, "handoff-key");
  if (!key) return key.error();
  auto proof = text_item(vault, "handoff-proof");
  if (!proof) return proof.error();
  auto enabled = text_item(vault, "handoff-enabled");
  if (!enabled) return enabled.error();
  // enabled is stored as text; an absent item is null here, which differs from "true" and so reads
  // as false.
  return Json{
      {"record", record}, {"key", std::move(*key)}, {"proof", std::move(*proof)}, {"enabled", *enabled == "true"}};
}

}  // namespace account
