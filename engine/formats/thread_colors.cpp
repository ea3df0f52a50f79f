/*
 * Converts colour texts to channel bytes and back, and searches a palette for the closest colour.
 * Parsing cuts the text into pairs of digits, and a bad pair zeroes its own channel without
 * affecting the other two. Writing is the reverse, one hex digit per half byte. No state is kept
 * between calls.
 */
#include "engine/formats/thread_colors.h"

#include <limits>

namespace engine::formats {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads two[0] and two[1] unchecked, so the caller must pass two characters; rgbFromHex does so by
// rejecting short texts first.
std::uint8_t channel(std::string_view two) {
  const int hi = hexDigit(two[0]), lo = hexDigit(two[1]);
  return hi < 0 || lo < 0 ? 0 : static_cast<std::uint8_t>(hi * 16 + lo);
}

}  // namespace

Rgb rgbFromHex(std::string_view hex, bool expandShort) {
  if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
  std::string digits(hex);
  if (expandShort && digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
  // Digits past the sixth are ignored: "#10203040" gives 16, 32, 48.
  if (digits.size() < 6) return {};
  const std::string_view d = digits;
  return {channel(d.substr(0, 2)), channel(d.substr(2, 2)), channel(d.substr(4, 2))};
}

std::string hexOf(Rgb c) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out = "#";
  for (std::uint8_t v : {c.r, c.g, c.b}) {
    out += kDigits[v >> 4];
    out += kDigits[v & 15];
  }
  return out;
}

std::size_t nearestColor(std::span<const Rgb> palette, Rgb c, std::optional<std::size_t> skip) {
  std::size_t best = 0;
  long bestDistance = std::numeric_limits<long>::max();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    if (skip && *skip == i) continue;
    const long dr = palette[i].r - c.r, dg = palette[i].g - c.g, db = palette[i].b - c.b;
    const long d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      // An exact match can only be tied later, and ties go to the lower index.
      if (d == 0) break;
    }
  }
  return best;
}

}  // namespace engine::formats
