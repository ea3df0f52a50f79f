/*
 * Encodes bytes as unpadded URL-safe Base64 and decodes only text the encoder could have produced.
 * Both directions use the same letter order, so the table and the reverse lookup must change
 * together.
 */
#include "lan-transfer/base64url.h"

namespace lan_transfer::base64url {
namespace {

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // The exact length, 4n/3 rounded up: 32 bytes give 130 / 3 = 43 letters.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kLetters[v >> 18];
    out += kLetters[(v >> 12) & 63];
    out += kLetters[(v >> 6) & 63];
    out += kLetters[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One byte fills two letters, the second padded with four zero bits; two bytes fill three,
  // padded with two.
  if (rest == 1) {
    const std::uint32_t v = std::uint32_t{bytes[i]} << 16;
    out += kLetters[v >> 18];
    out += kLetters[(v >> 12) & 63];
  } else if (rest == 2) {
    const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
    out += kLetters[v >> 18];
    out += kLetters[(v >> 12) & 63];
    out += kLetters[(v >> 6) & 63];
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int v = value_of(c);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
      // Keeps just the bits not yet written out. "QQ" gives byte 65 and leaves 0; "QR" gives 65
      // too but leaves 1, so it is refused below.
      bits &= (1u << count) - 1;
    }
  }
  if (bits != 0) return std::nullopt;  // unused bits of the last letter
  return out;
}

}  // namespace lan_transfer::base64url
