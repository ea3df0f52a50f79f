// Stitch fonts for the page: the font-pack import (run in its worker), the
// library backup, the check and content identity of a library entry, the descender baselines of the
// import review and the colour changes of a multicolour text in the text
// dialog. Bytes cross as Uint8Arrays, fonts and letters as JSON.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <set>
#include <string>

#include "engine/compile/color_parts.h"
#include "engine/fonts/descender_rule.h"
#include "engine/fonts/font_backup.h"
#include "engine/fonts/font_identity.h"
#include "engine/fonts/font_pack_import.h"
#include "engine/wasm/reply.h"
#include "engine/wasm/typed_arrays.h"

namespace {

using emscripten::val;
using engine::wasm::errorReply;
using engine::wasm::jsonValue;
using engine::wasm::okReply;
using engine::wasm::typedArrayOf;
using engine::wasm::vectorFrom;
using nlohmann::json;

// files: [{filename, buffer: Uint8Array}]; progress: a function called with
// each step's text, or undefined. Answers the draft {fonts, warnings, unresolved}.
val importFontPacks(const val& files, const val& progress) {
  std::vector<engine::fonts::PackItem> items;
  const unsigned n = files["length"].as<unsigned>();
  for (unsigned i = 0; i < n; ++i) {
    const val file = files[i];
    items.push_back({file["filename"].as<std::string>(), vectorFrom<std::uint8_t>(file["buffer"])});
  }
  const bool reports = progress.typeOf().as<std::string>() == "function";
  auto draft = engine::fonts::importFontPacks(items, [&](const std::string& step) {
    if (reports) progress(step);
  });
  if (!draft) return errorReply(draft.error());
  return okReply(jsonValue(engine::fonts::draftToJson(*draft)));
}

// The backup archive of a JSON array of stitch fonts.
val writeFontBackup(const std::string& fontsJson) {
  auto zip = engine::fonts::writeFontBackupJson(fontsJson);
  if (!zip) return errorReply(zip.error());
  return okReply(typedArrayOf(*zip));
}

// The stitch-font record checked (only its known fields, in its own key
// order) with its identity as computed in place of the stored one:
// {record, storedId, storedContentVersion} so the page can tell a record
// edited by hand.
val checkStitchFont(const std::string& fontJson) {
  const auto record = nlohmann::ordered_json::parse(fontJson, nullptr, false);
  if (record.is_discarded()) return errorReply(engine::makeError("model.json", "The font is not JSON"));
  auto checked = engine::fonts::checkedFontRecord(record);
  if (!checked) return errorReply(checked.error());
  const std::string storedId = checked->font.id;
  const std::string storedContentVersion = checked->font.contentVersion;
  engine::fonts::assignIdentity(checked->font);
  checked->record["id"] = checked->font.id;
  checked->record["contentVersion"] = checked->font.contentVersion;
  checked->record["multicolor"] = *checked->font.multicolor;
  return okReply(jsonValue(nlohmann::ordered_json{
      {"font", std::move(checked->record)}, {"storedId", storedId}, {"storedContentVersion", storedContentVersion}}));
}

// {key: baseline} of the glyphs whose baseline the descender rule moves.
// glyphsJson: {key: StitchGlyph} (glyphs whose key is no character may be
// left out); charactersJson: a list limiting the rule, or "null".
val descenderBaselines(const std::string& glyphsJson, const std::string& charactersJson, bool untouchedOnly) {
  const json glyphs = json::parse(glyphsJson, nullptr, false);
  const json characters = json::parse(charactersJson, nullptr, false);
  if (!glyphs.is_object() || !(characters.is_null() || characters.is_array())) {
    return errorReply(engine::makeError("model.json", "Glyphs and characters are not JSON of the expected shape"));
  }
  engine::fonts::StitchFont font;
  for (auto it = glyphs.begin(); it != glyphs.end(); ++it) {
    auto glyph = engine::fonts::glyphFromJson(it.value());
    if (!glyph) return errorReply(glyph.error());
    font.glyphs[it.key()] = std::move(*glyph);
  }
  engine::fonts::DescenderScope scope{std::nullopt, untouchedOnly};
  if (characters.is_array()) {
    scope.characters.emplace();
    for (const json& c : characters) {
      if (c.is_string()) scope.characters->insert(c.get<std::string>());
    }
  }
  const engine::fonts::StitchFont before = font;
  engine::fonts::applyDescenderRule(font, scope);
  json moved = json::object();
  for (const auto& [key, glyph] : font.glyphs) {
    if (glyph.baselineMm != before.glyphs.at(key).baselineMm) moved[key] = glyph.baselineMm;
  }
  return okReply(jsonValue(moved));
}

// {given, optimized}: the colour changes of a stitch text's letters (a JSON
// array of design objects) in text order and as the colour-part order sews
// them; null when a letter's parts do not match its threads.
val stitchTextColorChanges(const std::string& objectsJson) {
  const json records = json::parse(objectsJson, nullptr, false);
  if (!records.is_array()) return errorReply(engine::makeError("model.json", "The letters are not a JSON array"));
  std::vector<engine::model::DesignObject> objects;
  for (const json& record : records) {
    auto object = engine::model::designObjectFromJson(record);
    if (!object) return errorReply(object.error());
    objects.push_back(std::move(*object));
  }
  std::vector<const engine::model::DesignObject*> letters;
  for (const auto& o : objects) letters.push_back(&o);
  const auto counts = engine::compile::countColorChanges(letters);
  if (!counts) return okReply(val::null());
  return okReply(jsonValue(json{{"given", counts->given}, {"optimized", counts->optimized}}));
}

}  // namespace

EMSCRIPTEN_BINDINGS(tessaline_fonts) {
  emscripten::function("importFontPacks", &importFontPacks);
  emscripten::function("writeFontBackup", &writeFontBackup);
  emscripten::function("checkStitchFont", &checkStitchFont);
  emscripten::function("descenderBaselines", &descenderBaselines);
  emscripten::function("stitchTextColorChanges", &stitchTextColorChanges);
}
