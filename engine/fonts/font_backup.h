// The backup archive of the stitch-font library: a ZIP holding the one
// entry "tessa-line-font-library.json", deflated at level 6, whose content is
// {"kind": "tessa-line-font-library", "version": 1, "fonts": [...]}. The
// font-pack import reads it back (font_pack_import.h), and the export guard
// lets no other ZIP be saved.
//
//   auto zip = writeFontBackup(fonts);   // "model.invalid" for more than 4096 fonts
#pragma once

#include <vector>

#include "engine/fonts/font_record.h"
#include "engine/fonts/zip_archive.h"
#include "engine/result.h"

namespace engine::fonts {

Result<Bytes> writeFontBackup(const std::vector<StitchFont>& fonts);

// The backup of a JSON array of stitch-font records, each checked as the
// library checks it. Errors: "model.json", "model.invalid".
Result<Bytes> writeFontBackupJson(std::string_view fontsJson);

}  // namespace engine::fonts
