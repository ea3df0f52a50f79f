// Stitch fonts as typed values: the form the font-pack import, the backup
// writer and the content identity work on, and its JSON form.
//
// A stitch font maps characters to ready-made glyphs: short runs of machine
// stitches in millimetres (y down) with their thread colours and metrics.
// Records from outside enter only through fontFromJson, which applies the
// model's stitch-font checks first, so a StitchFont value always keeps them.
//
//   auto font = fontFromJson(json::parse(text, nullptr, false));
//   if (!font) return font.error();          // "model.invalid", "Invalid stitch font colour"
//   json back = fontToJson(*font);
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/plan/stitch_plan.h"
#include "engine/result.h"

namespace engine::fonts {

// The threads of a glyph keep only id, name and hex ("#rrggbb").
struct StitchGlyph {
  std::string character;  // one code point
  std::vector<plan::Stitch> stitches;
  std::vector<plan::Thread> threads;  // one more than the colour changes
  double advanceMm = 0;
  double baselineMm = 0;
  double offsetXMm = 0;
};

struct StitchFont {
  std::string id;              // "stitch-font-" + contentVersion; empty before identity
  std::string contentVersion;  // 64 lower-case hex digits; empty before identity
  std::string name;
  std::string family;
  std::string sizeLabel;
  double nominalHeightMm = 1;
  std::optional<bool> multicolor;
  std::optional<double> capHeightMm;
  double letterSpacingMm = 0;
  double wordSpacingMm = 0;
  // Key = the character, except for glyphs the user still has to map
  // ("?" keys of the import); iterated in UTF-8 byte order.
  std::map<std::string, StitchGlyph> glyphs;
  std::string source = "backup";  // "bx", "letters" or "backup"
  bool favorite = false;
};

// Limits every stitch font keeps.
inline constexpr std::size_t kMaxFontGlyphs = 4096;
inline constexpr std::size_t kMaxLibraryFonts = 4096;  // fonts of a library, a backup or a draft
inline constexpr std::size_t kMaxGlyphStitches = 2'000'000;
inline constexpr std::size_t kMaxGlyphThreads = 256;
inline constexpr double kFontNumberLimit = 100'000;

// The font's JSON record, keys as the page names them; favorite only when
// true, multicolor and capHeightMm only when set.
nlohmann::json fontToJson(const StitchFont& font);
nlohmann::json glyphToJson(const StitchGlyph& glyph);

// A record checked by the model's stitch-font rules (error "model.invalid"
// with the rule's message). The id and contentVersion are taken as stored.
Result<StitchFont> fontFromJson(const nlohmann::json& record);

// A record checked by the model's stitch-font rules, in its own key order
// and with only the known fields, and the font it holds: one parse serves
// the page's check of a library entry and its identity.
struct CheckedFontRecord {
  nlohmann::ordered_json record;
  StitchFont font;
};
Result<CheckedFontRecord> checkedFontRecord(const nlohmann::ordered_json& record);

// A glyph record checked by the model's stitch-glyph rules.
Result<StitchGlyph> glyphFromJson(const nlohmann::json& record);

// Whether the font's glyphs together use more than one thread colour (more
// than one distinct lower-cased hex).
bool usesSeveralColours(const StitchFont& font);

// The box of a glyph's "stitch" commands; nullopt when it has none.
struct StitchBox {
  double minX, minY, maxX, maxY;
};
std::optional<StitchBox> stitchBox(const StitchGlyph& glyph);

// The height of the font's tallest glyph (its stitch box); 0 without one.
double tallestGlyphMm(const StitchFont& font);

}  // namespace engine::fonts
