/*
 * Checks a JSON payload against fixed lists of actions and members, then serialises it unchanged.
 * encode works from the outside in: the object, its action, the member count, then the names and
 * values, and last the size of the finished text. The first failed check ends it with an error.
 */
#include "app/account/encode.h"

#include <algorithm>
#include <array>

namespace account {
namespace {

// Compared exactly, case included. handoff_challenge and handoff_grant are not listed, so encode
// refuses them.
constexpr std::array<std::string_view, 18> kActions{"request_login",
                                                    "login",
                                                    "login_two_factor",
                                                    "refresh",
                                                    "profile",
                                                    "logout",
                                                    "request_email_change",
                                                    "verify_old_email",
                                                    "change_email",
                                                    "request_delete",
                                                    "delete",
                                                    "two_factor_status",
                                                    "request_two_factor",
                                                    "begin_two_factor",
                                                    "confirm_two_factor",
                                                    "manage_two_factor",
                                                    "device_challenge",
                                                    "prove_device"};

// One list serves all the actions: nothing here ties a member to the action it comes with.
constexpr std::array<std::string_view, 14> kMembers{
    "access_token", "challenge_id", "code",          "email",         "factor",   "nonce",     "operation",
    "platform",     "public_key",   "refresh_token", "session_token", "setup_id", "signature", "two_factor_token"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::ranges::find(list, name) != list.end();
}

engine::Error refused(std::string detail) { return engine::Error{kNetworkUnavailable, std::move(detail)}; }

}  // namespace

engine::Result<std::string> encode(const Json& payload) {
  if (!payload.is_object()) return refused("the payload is not an object");
  auto action = payload.find("action");
  if (action == payload.end() || !action->is_string() || !listed(kActions, action->get_ref<const std::string&>()))
    return refused("unknown action");
  // action is known to be there, so the subtraction cannot wrap below zero: 13 names in all pass,
  // 14 are refused.
  if (payload.size() - 1 > kMaxEncodedMembers) return refused("too many members");
  for (const auto& [name, value] : payload.items()) {
    // action is not in kMembers, so without this skip it would be refused as unknown.
    if (name == "action") continue;
    if (!listed(kMembers, name)) return refused("unknown member " + name);
    // size counts bytes, not characters: 256 two-byte letters fill the limit.
    if (!value.is_string() || value.get_ref<const std::string&>().size() > kMaxMemberValueBytes)
      return refused("member " + name + " is not a string of at most 512 bytes");
  }
  // nlohmann's objects keep their names in byte order, "action" among them.
  std::string body = payload.dump();
  // Measured on the dumped text because escaping lengthens values: a quote mark takes two bytes.
  if (body.size() > kMaxRequestBytes) return refused("the request is too large");
  return body;
}

}  // namespace account
