// Text as the machine formats store it: UTF-8 with NUL characters made
// spaces, cut on character boundaries, and decoding of stored strings that
// may be UTF-8 or one byte per character.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine::formats {

// The text with every NUL character replaced by a space.
std::string nulsToSpaces(std::string_view text);

// The longest prefix of UTF-8 text of at most maxBytes bytes that does not
// end inside a character.
std::string_view cutUtf8(std::string_view text, std::size_t maxBytes);

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isUtf8(std::span<const std::uint8_t> bytes);

// Appends the UTF-8 form of one code point (at most U+10FFFF, no surrogate).
// Inline, so that the native shell, which does not link the engine, shares it.
inline void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Stored bytes as UTF-8 text: the bytes themselves when they are UTF-8,
// else one character per byte (ISO 8859-1).
std::string decodeUtf8OrLatin1(std::span<const std::uint8_t> bytes);

// Calls fn(codePoint) for each character of UTF-8 text; a malformed byte is
// passed as U+FFFD.
template <typename Fn>
void forEachCodePoint(std::string_view text, Fn fn);

// The number of bytes of the UTF-8 sequence starting at s[i] and its code
// point (U+FFFD with length 1 when malformed).
std::pair<char32_t, std::size_t> decodeUtf8At(std::string_view s, std::size_t i);

template <typename Fn>
void forEachCodePoint(std::string_view text, Fn fn) {
  for (std::size_t i = 0; i < text.size();) {
    const auto [cp, length] = decodeUtf8At(text, i);
    fn(cp);
    i += length;
  }
}

// UTF-8 text as UTF-16 code units, big-endian bytes.
std::string utf16be(std::string_view text);

}  // namespace engine::formats
