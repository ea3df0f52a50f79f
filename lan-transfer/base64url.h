// URL-safe Base64 without padding, as membership tokens and key ids use it.
//
//   std::string id = base64url::encode(digest);        // 43 characters for 32 bytes
//   auto bytes = base64url::decode(id);                 // nullopt when not canonical
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lan_transfer::base64url {

std::string encode(std::span<const std::uint8_t> bytes);

// Only the canonical form decodes: the letters A-Z a-z 0-9 "-" "_", no "="
// padding, no length that leaves a lone letter, and the unused low bits of
// the last letter zero. Anything else answers nullopt.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace lan_transfer::base64url
