// The content identity of a stitch font: a SHA-256 digest of what the font
// sews, so that the same font imported twice is kept once and any change of
// a stitch, a colour or a spacing gives it a new identity, while its name,
// family, size label, source, favourite mark and thread names do not count.
//
// The digest is taken over the UTF-8 of a canonical JSON text that the page
// can rebuild with JSON.stringify:
//   {capHeightMm?, glyphs: {<key>: {advanceMm, baselineMm, character, offsetXMm,
//    stitches: [{cmd, x, y}], threads: [{hex}]}}, letterSpacingMm, multicolor,
//    nominalHeightMm, wordSpacingMm}
// with the keys of every object in UTF-16 code-unit order (the order of
// JavaScript's string comparison, not UTF-8's), thread hexes lower-cased,
// numbers in JavaScript's shortest form, capHeightMm left out when unset.
//
//   assignIdentity(font);   // font.multicolor, font.contentVersion, font.id
#pragma once

#include <string>
#include <string_view>

#include "engine/fonts/font_record.h"

namespace engine::fonts {

inline constexpr std::string_view kFontIdPrefix = "stitch-font-";

// The canonical text the digest is taken over (multicolor as computed).
std::string identityText(const StitchFont& font);

// Sets multicolor as computed, contentVersion to the digest and id to
// "stitch-font-" followed by it.
void assignIdentity(StitchFont& font);

// Whether UTF-8 text `a` sorts before `b` in UTF-16 code-unit order.
bool codeUnitLess(std::string_view a, std::string_view b);

// `text` as a JSON string literal escaped as JSON.stringify escapes it.
std::string jsonStringLiteral(std::string_view text);

}  // namespace engine::fonts
