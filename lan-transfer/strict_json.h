// Strict reading of JSON that arrives from other devices.
//
// nlohmann-json's default parse keeps the last of two equal member names and
// has no depth limit; a peer could use either to smuggle a second meaning
// past a check. This reader goes through the SAX interface instead and
// refuses a member given twice, a nesting deeper than 128 levels and anything
// but white space after the value. The typed helpers then read members whose
// numbers must fit their width exactly (no 1.0, no -1, no 256 for 8 bits).
//
//   auto value = strict_json::parse(body);
//   if (!value || !value->is_object()) return refuse();
//   auto size = strict_json::unsigned_member(*value, "size", UINT64_MAX);
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lan_transfer {

// Member order is kept, so written messages have their members in the
// documented order.
using Json = nlohmann::ordered_json;

namespace strict_json {

inline constexpr int kMaxDepth = 128;

// One JSON value, or nullopt for any refusal above or invalid text.
std::optional<Json> parse(std::string_view text);

// The member's value when the object has it, else nullptr.
const Json* member(const Json& object, std::string_view key);

// Whether every member name of the object is one of `allowed`.
bool only_members(const Json& object, std::initializer_list<std::string_view> allowed);

// A string member; nullopt when missing or of another type.
std::optional<std::string> string_member(const Json& object, std::string_view key);

// A non-negative integer member no larger than `max`, written without
// fraction or exponent; nullopt when missing, of another type or too large.
std::optional<std::uint64_t> unsigned_member(const Json& object, std::string_view key, std::uint64_t max);

// Whether the text is well-formed UTF-8 (the only text JSON may carry and
// the only text nlohmann-json can write).
bool valid_utf8(std::string_view text);

}  // namespace strict_json
}  // namespace lan_transfer
