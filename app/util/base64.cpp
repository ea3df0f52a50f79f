/*
 * Turns bytes into Base64 text and back, carrying three bytes and four letters at a time through
 * one 24-bit value. The decoder's table is computed from the encoder's alphabet at compile time,
 * so the two directions cannot disagree. Decoding stops at the first broken rule and drops what it
 * had decoded.
 */
#include "app/util/base64.h"

#include <array>

namespace util {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes outside the alphabet stay -1. That includes '=', so padding anywhere but the counted end
// is refused.
constexpr std::array<std::int8_t, 256> kValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return values;
}();

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero: a final "lo" gives 0x6C6F00 and so "bG8=".
    const std::uint32_t v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // Counts two at most: in "====" the first two are then looked up as letters and refused.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const std::size_t letters = last ? 4 - padding : 4;
    std::uint32_t v = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      std::int8_t value = 0;
      // Padding adds six zero bits, which keeps the first byte at bits 16 to 23.
      if (j < letters) {
        value = kValues[static_cast<unsigned char>(text[i + j])];
        if (value < 0) return std::nullopt;
      }
      v = (v << 6) | static_cast<std::uint32_t>(value);
    }
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    if (letters > 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
    if (letters > 3) out.push_back(static_cast<std::uint8_t>(v));
    // Bits beyond the decoded bytes must be zero, so each text has one meaning.
    if (letters == 2 && (v & 0xffff) != 0) return std::nullopt;
    // "bG9=" gives 0x6C6F40, and the leftover 0x40 refuses it.
    if (letters == 3 && (v & 0xff) != 0) return std::nullopt;
  }
  return out;
}

}  // namespace util
