// Thread colours as the machine formats store them: red, green and blue
// bytes, parsed from and written as the plan's "#rrggbb" texts, and the
// nearest entry of a fixed machine palette.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine::formats {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The colour of a hex text with or without "#". expandShort turns "#abc"
// into "#aabbcc"; a text of fewer than six digits is black, and a pair that
// is not two hexadecimal digits gives 0 for that channel.
Rgb rgbFromHex(std::string_view hex, bool expandShort);

// "#rrggbb" in lower case.
std::string hexOf(Rgb c);

// The index into palette with the smallest squared distance over red, green
// and blue; the lower index wins a tie and skip (when given) is never
// chosen. Answers 0 for an empty palette.
std::size_t nearestColor(std::span<const Rgb> palette, Rgb c, std::optional<std::size_t> skip = std::nullopt);

}  // namespace engine::formats
