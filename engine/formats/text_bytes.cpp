/*
 * Cleans, cuts, checks and converts text for the format writers and readers. decodeUtf8At does the
 * parsing, and the other UTF-8 loops advance by the length it returns. A malformed byte counts as
 * length 1, so they always move on and resume at the next byte.
 */
#include "engine/formats/text_bytes.h"

namespace engine::formats {

std::string nulsToSpaces(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\0') c = ' ';
  }
  return out;
}

// Needs i < s.size(), as the first byte is read unchecked.
std::pair<char32_t, std::size_t> decodeUtf8At(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length = 0;
  char32_t cp = 0, min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {0xFFFD, 1};
  }
  if (i + length > s.size()) return {0xFFFD, 1};
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (b & 0x3F);
  }
  // `min` rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, 1};
  return {cp, length};
}

std::string_view cutUtf8(std::string_view text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t length = decodeUtf8At(text, end).second;
    if (end + length > maxBytes) break;
    end += length;
  }
  return text.substr(0, end);
}

bool isUtf8(std::span<const std::uint8_t> bytes) {
  const std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto [cp, length] = decodeUtf8At(s, i);
    // A real U+FFFD in the text has length 3, so length 1 marks a malformed byte.
    if (cp == 0xFFFD && length == 1 && static_cast<unsigned char>(s[i]) >= 0x80) return false;
    i += length;
  }
  return true;
}

std::string decodeUtf8OrLatin1(std::span<const std::uint8_t> bytes) {
  if (isUtf8(bytes)) return std::string(bytes.begin(), bytes.end());
  std::string out;
  // Bytes from 0x80 up become two bytes each, so double the size is enough.
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) appendUtf8(out, b);
  return out;
}

std::string utf16be(std::string_view text) {
  std::string out;
  auto unit = [&](char32_t u) {
    out += static_cast<char>((u >> 8) & 0xFF);
    out += static_cast<char>(u & 0xFF);
  };
  forEachCodePoint(text, [&](char32_t cp) {
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, giving D83D and DE00.
      cp -= 0x10000;
      unit(0xD800 | (cp >> 10));
      unit(0xDC00 | (cp & 0x3FF));
    } else {
      unit(cp);
    }
  });
  return out;
}

}  // namespace engine::formats
