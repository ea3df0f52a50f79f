/*
 * Packs stitch fonts into the backup ZIP, either straight from records or from JSON text that is
 * first turned into records and then takes the same path.
 */
#include "engine/fonts/font_backup.h"

#include "engine/fonts/font_pack_import.h"

namespace engine::fonts {

Result<Bytes> writeFontBackup(const std::vector<StitchFont>& fonts) {
  if (fonts.size() > kMaxLibraryFonts) return makeError("model.invalid", "Font library count limit");
  nlohmann::json list = nlohmann::json::array();
  for (const StitchFont& font : fonts) list.push_back(fontToJson(font));
  const nlohmann::json doc = {{"kind", kBackupKind}, {"version", 1}, {"fonts", std::move(list)}};
  const std::string text = doc.dump();
  return writeZip({{std::string(kBackupEntryName), Bytes(text.begin(), text.end())}});
}

Result<Bytes> writeFontBackupJson(std::string_view fontsJson) {
  // With exceptions switched off, bad text comes back as a discarded value, which the next line
  // turns into an error.
  const nlohmann::json parsed = nlohmann::json::parse(fontsJson, nullptr, false);
  if (parsed.is_discarded()) return makeError("model.json", "The fonts are not JSON");
  if (!parsed.is_array()) return makeError("model.invalid", "The fonts are not a list");
  if (parsed.size() > kMaxLibraryFonts) return makeError("model.invalid", "Font library count limit");
  std::vector<StitchFont> fonts;
  for (const nlohmann::json& record : parsed) {
    // The first record refused ends the work with its own error, so no partial backup is written.
    auto font = fontFromJson(record);
    if (!font) return font.error();
    fonts.push_back(std::move(*font));
  }
  return writeFontBackup(fonts);
}

}  // namespace engine::fonts
