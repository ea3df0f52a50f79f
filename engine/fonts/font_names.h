// Names, sizes and texts of imported stitch fonts: what the file names and
// stored texts of a font pack say about a font.
//
//   bxSizeOf("Block 1.5in.bx");          // {38.1, "1.5 in"}
//   withoutSizeSuffix("Block_150");      // "Block"
//   windows1252ToUtf8(bytes);            // "€" for 0x80
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine::fonts {

// ASCII letters lower-cased, every other byte kept.
std::string lowerAscii(std::string_view text);

bool endsWithIgnoreCase(std::string_view text, std::string_view suffix);

// The text after the last "/" (the whole text without one).
std::string_view lastPathSegment(std::string_view path);

// `name` without a final `extension` (compared in any case), else as it is.
std::string withoutExtension(std::string_view name, std::string_view extension);

// Windows-1252 bytes as UTF-8; the five unassigned bytes read as the C1
// code points of the same value, as browsers decode them.
std::string windows1252ToUtf8(std::span<const std::uint8_t> bytes);

// Whether the text is one character a glyph may stand for.
bool isOneCharacter(std::string_view text);

// A BX font's size from a name ending in ".bx": a number (optionally with
// decimals), optional spaces and "in" in any case right before ".bx" (that
// many inches, label "<number> in"), else "." and three digits right before
// ".bx" (hundredths of an inch, label "<digits / 100> in").
struct NamedSize {
  double heightMm;
  std::string label;
};
std::optional<NamedSize> bxSizeOf(std::string_view name);

// `name` without a trailing size suffix: one or more of ". _-" followed by
// three digits, or by a number, optional spaces and "in" (any case).
std::string withoutSizeSuffix(std::string_view name);

// The trailing number of `text`: digits, optionally a decimal mark and more
// digits; its length in bytes, 0 when `text` does not end in a digit.
std::size_t trailingNumberLength(std::string_view text, std::string_view decimalMarks = ".");

// The value of digits with at most one decimal mark ("." or ","), read
// without the C library's locale; nullopt for anything else.
std::optional<double> parseDecimal(std::string_view text);

}  // namespace engine::fonts
