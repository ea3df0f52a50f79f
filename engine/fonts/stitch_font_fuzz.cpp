// libFuzzer target: stitch-font records of arbitrary JSON text, as the
// library catalogue and project documents bring them. A text that is one
// record is checked and given its identity, which its JSON form must keep;
// a list of records, given their identity, is written as a backup, which
// the font-pack import must read back. Inputs are capped at 64 KiB so that one run stays small.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/fonts/font_backup.h"
#include "engine/fonts/font_identity.h"
#include "engine/fonts/font_pack_import.h"
#include "engine/fonts/font_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine::fonts;
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto record = nlohmann::ordered_json::parse(text, nullptr, false);
  if (record.is_object()) {
    auto checked = checkedFontRecord(record);
    if (!checked) return 0;
    assignIdentity(checked->font);
    auto again = fontFromJson(fontToJson(checked->font));
    if (!again) std::abort();
    assignIdentity(*again);
    if (again->id != checked->font.id) std::abort();
  } else if (record.is_array()) {
    // The page backs up fonts whose identity it has checked: such a backup must read back.
    std::vector<StitchFont> fonts;
    for (const auto& entry : nlohmann::json::parse(text, nullptr, false)) {
      auto font = fontFromJson(entry);
      if (!font) return 0;
      assignIdentity(*font);
      fonts.push_back(std::move(*font));
    }
    auto backup = writeFontBackup(fonts);
    if (!backup) return 0;
    if (!importFontPacks({{"backup.zip", *backup}})) std::abort();
  }
  return 0;
}
