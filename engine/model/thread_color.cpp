/*
 * Builds a fresh record from a stored palette entry, copying over just the fields it has checked,
 * so unknown fields drop out. The required texts come first, then the lock flag, the thread
 * identity and last the catalogue reference, which depends on the identity. The first failure ends
 * the check with its own message. The hex helpers hold no state, and one of them serves the check.
 */
#include "engine/model/thread_color.h"

#include <string>

#include "engine/model/internal/record_rules.h"
#include "engine/model/stitch_params.h"

namespace engine::model {

using namespace internal;

namespace {

constexpr std::size_t kMaxIdLength = 256;

// The three texts of a thread identity or catalogue reference, or null.
template <class J>
J identityOf(const J& record, std::initializer_list<const char*> keys) {
  // A null result means rejected: one unfit text discards the whole identity, never leaving a
  // partial one.
  if (!record.is_object()) return nullptr;
  J out = J::object();
  for (const char* k : keys) {
    const J* v = field(record, k);
    if (!isPlainText(v, 1, kMaxIdLength)) return nullptr;
    out[k] = *v;
  }
  return out;
}

}  // namespace

std::string hexColor(std::uint32_t rgb) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  // Shifts 20 down to 0 take the six nibbles from the top, so 0xCC0000 gives "#cc0000"; bits above
  // the 24th are ignored.
  for (int shift = 20; shift >= 0; shift -= 4) out += kDigits[(rgb >> shift) & 0xF];
  return out;
}

bool isHexColor(std::string_view text) {
  if ((text.size() != 4 && text.size() != 7) || text[0] != '#') return false;
  for (char c : text.substr(1)) {
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) return false;
  }
  return true;
}

template <class J>
Result<J> validateThreadColor(const J& entry, std::string_view fallbackId) {
  const Error colour = makeError(kModelInvalid, "invalid thread colour");
  if (!entry.is_object()) return colour;
  // Lives to the end of the function because `id` may point at it.
  const J fallback(std::string{fallbackId});
  const J* id = field(entry, "id");
  if (!id) id = &fallback;
  const J* name = field(entry, "name");
  const J* hex = field(entry, "hex");
  if (!isPlainText(id, 1, kMaxIdLength) || !isTextUpTo(name, 512) || !hex || !hex->is_string() ||
      !isHexColor(hex->template get_ref<const std::string&>())) {
    return colour;
  }
  J out = J::object();
  out["id"] = *id;
  out["name"] = *name;
  out["hex"] = *hex;
  if (isTrue(field(entry, "locked"))) out["locked"] = true;
  const J* thread = field(entry, "thread");
  if (thread) {
    J identity = identityOf(*thread, {"manufacturer", "series", "code"});
    if (identity.is_null()) return makeError(kModelInvalid, "invalid thread identity");
    out["thread"] = std::move(identity);
  }
  if (const J* ref = field(entry, "catalogRef")) {
    // Without a thread this is null, so a lone reference fails the entry instead of being dropped
    // silently.
    J reference = thread ? identityOf(*ref, {"catalogId", "entryId", "revision"}) : J(nullptr);
    if (reference.is_null()) return makeError(kModelInvalid, "invalid thread catalog reference");
    out["catalogRef"] = std::move(reference);
  }
  return out;
}

template Result<nlohmann::json> validateThreadColor<nlohmann::json>(const nlohmann::json&, std::string_view);
template Result<nlohmann::ordered_json> validateThreadColor<nlohmann::ordered_json>(const nlohmann::ordered_json&,
                                                                                    std::string_view);

}  // namespace engine::model
