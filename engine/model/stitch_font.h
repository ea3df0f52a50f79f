// The checks of stitch fonts: fonts whose glyphs are ready-made stitches
// (imported from BX files, lettering sets or backups) rather than outlines.
//
// Font files come from outside, so every field is checked against its
// limits and the result holds only the known fields. Failures carry the
// code "model.invalid" and a detail naming the broken rule ("Invalid stitch
// font colour", "Stitch font colour sequence mismatch", ...).
//
//   Result<json> font = validateStitchFont(json::parse(text, nullptr, false));
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/result.h"

namespace engine::model {

// Whether `text` is one code point and no C0 control character: what a
// glyph's character must be.
bool isStitchFontCharacter(std::string_view text);

// One glyph: {character, stitches [{cmd, x, y}], threads [{id, name, hex}],
// advanceMm, baselineMm, offsetXMm}. The character is one code point and no
// control character; 1 to 2,000,000 stitches with known commands, at least
// one a needle stitch; 1 to 256 threads with six-digit hex colours, one more
// than the colour changes; numbers finite within ±100,000; advanceMm ≥ 0.
template <class J>
Result<J> validateStitchGlyph(const J& glyph);

// A font: 1 to 4,096 valid glyphs, each under its own character, at most
// 8,000,000 stitches in all, nominalHeightMm > 0, texts of at most 512
// characters, numeric spacings; source "bx", "letters" or else "backup".
template <class J>
Result<J> validateStitchFont(const J& font);

}  // namespace engine::model
