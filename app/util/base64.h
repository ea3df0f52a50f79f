// Standard Base64 (RFC 4648 alphabet, with padding), for previews as data
// URLs and for documents the page sends as text.
//
//   std::string text = util::base64_encode(png);
//   auto bytes = util::base64_decode(text);  // nullopt when malformed
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace util {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// Strict decoding: only the 64 letters, the length a multiple of 4, "=" only
// as one or two final padding characters, and unused bits of the last letter
// zero. Anything else answers nullopt.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace util
