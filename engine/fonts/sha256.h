// SHA-256 (FIPS 180-4) of a byte string, for the content identity of stitch
// fonts: the engine runs in WebAssembly, where no system library is at hand.
//
//   std::string hex = sha256Hex(bytes);   // 64 lower-case hexadecimal digits
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine::fonts {

std::string sha256Hex(std::span<const std::uint8_t> bytes);
std::string sha256Hex(std::string_view text);

}  // namespace engine::fonts
