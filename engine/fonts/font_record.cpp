/*
 * Converts stitch fonts between typed values and JSON, and measures them. Reading takes two steps:
 * the model's validator checks the record, then the fontFromChecked or glyphFromChecked template
 * copies the fields out without checks of its own, so those two may only be given validated
 * records. They are templates because both plain and key-ordered JSON pass through them. Writing
 * goes glyph by glyph and validates nothing. The measuring functions work on the typed values
 * alone.
 */
#include "engine/fonts/font_record.h"

#include <algorithm>
#include <set>

#include "engine/fonts/font_names.h"
#include "engine/model/stitch_font.h"

namespace engine::fonts {

namespace {

using json = nlohmann::json;

template <class J>
StitchGlyph glyphFromChecked(const J& g) {
  StitchGlyph glyph;
  glyph.character = g["character"].template get<std::string>();
  glyph.stitches.reserve(g["stitches"].size());
  for (const J& s : g["stitches"]) {
    // The command lookup is dereferenced at once, which relies on the validator having accepted
    // the record; an unknown name would dereference an empty result.
    glyph.stitches.push_back({s["x"].template get<double>(), s["y"].template get<double>(),
                              *plan::commandFromName(s["cmd"].template get_ref<const std::string&>())});
  }
  for (const J& t : g["threads"]) {
    // The values follow the member order of plan::Thread, id then hex then name; swapping two of
    // these strings would still compile.
    glyph.threads.push_back({t["id"].template get<std::string>(),
                             t["hex"].template get<std::string>(),
                             t["name"].template get<std::string>(),
                             {}});
  }
  glyph.advanceMm = g["advanceMm"].template get<double>();
  glyph.baselineMm = g["baselineMm"].template get<double>();
  glyph.offsetXMm = g["offsetXMm"].template get<double>();
  return glyph;
}

// The font of a record the model checked.
template <class J>
StitchFont fontFromChecked(const J& f) {
  StitchFont font;
  font.id = f["id"].template get<std::string>();
  font.contentVersion = f["contentVersion"].template get<std::string>();
  font.name = f["name"].template get<std::string>();
  font.family = f["family"].template get<std::string>();
  font.sizeLabel = f["sizeLabel"].template get<std::string>();
  font.nominalHeightMm = f["nominalHeightMm"].template get<double>();
  // Optional keys are tested first because operator[] on a const record must not be given a
  // missing key. An absent key leaves the optional empty, so fontToJson leaves it out again.
  if (f.contains("multicolor")) font.multicolor = f["multicolor"].template get<bool>();
  if (f.contains("capHeightMm")) font.capHeightMm = f["capHeightMm"].template get<double>();
  font.letterSpacingMm = f["letterSpacingMm"].template get<double>();
  font.wordSpacingMm = f["wordSpacingMm"].template get<double>();
  for (auto it = f["glyphs"].begin(); it != f["glyphs"].end(); ++it)
    font.glyphs[it.key()] = glyphFromChecked(it.value());
  font.source = f["source"].template get<std::string>();
  // Presence of the key sets the flag, the counterpart of fontToJson, which writes the key only
  // for a favorite.
  font.favorite = f.contains("favorite");
  return font;
}

}  // namespace

json glyphToJson(const StitchGlyph& glyph) {
  // Starting from an explicit array makes a glyph without stitches come out as [] and not as null.
  json stitches = json::array();
  for (const plan::Stitch& s : glyph.stitches) {
    stitches.push_back({{"cmd", plan::commandName(s.cmd)}, {"x", s.x}, {"y", s.y}});
  }
  json threads = json::array();
  for (const plan::Thread& t : glyph.threads) threads.push_back({{"id", t.id}, {"name", t.name}, {"hex", t.hex}});
  return {{"character", glyph.character}, {"stitches", std::move(stitches)}, {"threads", std::move(threads)},
          {"advanceMm", glyph.advanceMm}, {"baselineMm", glyph.baselineMm},  {"offsetXMm", glyph.offsetXMm}};
}

json fontToJson(const StitchFont& font) {
  json glyphs = json::object();
  // The map key becomes the property name and can differ from the glyph's own character, as for
  // the "?" keys still to be mapped.
  for (const auto& [key, glyph] : font.glyphs) glyphs[key] = glyphToJson(glyph);
  json out = {{"id", font.id},
              {"contentVersion", font.contentVersion},
              {"name", font.name},
              {"family", font.family},
              {"sizeLabel", font.sizeLabel},
              {"nominalHeightMm", font.nominalHeightMm},
              {"letterSpacingMm", font.letterSpacingMm},
              {"wordSpacingMm", font.wordSpacingMm},
              {"glyphs", std::move(glyphs)},
              {"source", font.source}};
  if (font.multicolor) out["multicolor"] = *font.multicolor;
  if (font.capHeightMm) out["capHeightMm"] = *font.capHeightMm;
  if (font.favorite) out["favorite"] = true;
  return out;
}

Result<StitchFont> fontFromJson(const json& record) {
  auto checked = model::validateStitchFont(record);
  if (!checked) return checked.error();
  return fontFromChecked(*checked);
}

Result<CheckedFontRecord> checkedFontRecord(const nlohmann::ordered_json& record) {
  auto checked = model::validateStitchFont(record);
  if (!checked) return checked.error();
  // The checked record is moved first and the font is then read from out.record, because *checked
  // no longer holds the record after the move.
  CheckedFontRecord out{std::move(*checked), {}};
  out.font = fontFromChecked(out.record);
  return out;
}

Result<StitchGlyph> glyphFromJson(const json& record) {
  auto checked = model::validateStitchGlyph(record);
  if (!checked) return checked.error();
  return glyphFromChecked(*checked);
}

bool usesSeveralColours(const StitchFont& font) {
  std::set<std::string> hexes;
  for (const auto& [key, glyph] : font.glyphs) {
    for (const plan::Thread& t : glyph.threads) {
      // Lower-casing makes "#FF0000" and "#ff0000" count as one colour.
      hexes.insert(lowerAscii(t.hex));
      if (hexes.size() > 1) return true;
    }
  }
  return false;
}

std::optional<StitchBox> stitchBox(const StitchGlyph& glyph) {
  std::optional<StitchBox> box;
  for (const plan::Stitch& s : glyph.stitches) {
    // Jumps and other commands sew nothing here, so a jump far outside the letter does not widen
    // the box.
    if (s.cmd != plan::Command::Stitch) continue;
    // The first stitch seeds all four edges. Starting from zeros instead would pull the origin
    // into the box: stitches at (2, -5) and (6, -1) must give 2, -5, 6, -1.
    if (!box) box = StitchBox{s.x, s.y, s.x, s.y};
    box->minX = std::min(box->minX, s.x);
    box->minY = std::min(box->minY, s.y);
    box->maxX = std::max(box->maxX, s.x);
    box->maxY = std::max(box->maxY, s.y);
  }
  return box;
}

double tallestGlyphMm(const StitchFont& font) {
  double tallest = 0;
  for (const auto& [key, glyph] : font.glyphs) {
    // A glyph without stitches has no box and is passed over, so a font of such glyphs alone
    // yields 0.
    if (auto box = stitchBox(glyph)) tallest = std::max(tallest, box->maxY - box->minY);
  }
  return tallest;
}

}  // namespace engine::fonts
