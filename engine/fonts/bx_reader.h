// The reader of BX font files: one stitch font of single-colour glyphs.
//
// Only the documented layout is read (all integers little-endian, texts in
// Windows-1252):
//   "BX001", then somewhere after it the marker "BRITONLEAPDIG003";
//   right after the marker the font's metadata block ("IDMDTL", u32 field
//   count, fields of 4 ignored bytes, u16 key, u32 length, value: 1 name,
//   2 letter spacing, 3 word spacing, 4 and 5 kerning variants, 6 cap height,
//   the numbers as 32-bit floats in tenths of a millimetre);
//   u32 payload length, then a bzip2 stream of the glyph payload: u32 glyph
//   count and per glyph the words 2 and 2, u32 point count, the point
//   attributes, commands (0 stitch, 2 jump), dx, dy and dz arrays (steps of
//   1/40 mm, dy up), two skipped metadata blocks around the transforms, the
//   threads ("v1", u32 0x00BBGGRR, u32 name length, name, metadata block),
//   and metadata blocks up to the one that assigns the character ("normal"
//   and "Stitch-based font"); an "outline" block's 24-byte value holds the
//   baseline.
// Anything else (other versions, kerning variants, commands, attributes,
// several threads per glyph) is refused with a message that names the rule,
// never guessed at.
//
//   auto font = readBxFont(bytes, "Block 1.5in.bx", [&](std::size_t n) { return budget.take(n); });
//   if (!font) warn(font.error().detail);   // "BX glyph limit", ...
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "engine/fonts/font_record.h"
#include "engine/result.h"

namespace engine::fonts {

// The code of every BX failure; the detail is the rule's message.
inline constexpr const char* kBxError = "format.invalid";

inline constexpr std::size_t kMaxBxPayload = 64u << 20;  // 64 MiB

// Asked with the declared payload length before it is decompressed; an
// error stops the reader and is answered as it is.
using ExpansionCheck = std::function<Status(std::size_t declaredBytes)>;

// The font of a BX file named `fileName` (its last path segment names and
// sizes the font), without identity; source "bx".
Result<StitchFont> readBxFont(std::span<const std::uint8_t> bytes, std::string_view fileName,
                              const ExpansionCheck& expand);

}  // namespace engine::fonts
