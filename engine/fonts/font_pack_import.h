// The font-pack import: BX files, ZIP archives of BX files or of one machine
// file per letter (nested up to three deep), and font-library backups, read
// into a draft of stitch fonts for the user to review. Nothing is stored.
//
// Archives come from anywhere, so the whole import shares one budget: 128
// MiB of input, 10,000 files and entries, 512 MiB expanded (counted per
// inflated chunk and per declared BX payload, before the bytes exist), three
// levels of nesting, 4096 fonts. A breach, an entry path that could climb
// out of its folder ("..", "/x", "C:x"), a CRC or size that differs from the
// directory, and a broken or mixed backup stop the whole import; a file that
// cannot be read otherwise becomes a warning and the import goes on.
//
//   auto draft = importFontPacks({{"Block.zip", bytes}}, [](const std::string& step) { show(step); });
//   if (!draft) fail(draft.error().detail);           // "Unsafe font archive path"
//   json reply = draftToJson(*draft);                  // {fonts, warnings, unresolved}
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/fonts/font_record.h"
#include "engine/fonts/letter_fonts.h"
#include "engine/result.h"

namespace engine::fonts {

// The code of every failure that stops an import; the detail is the message.
inline constexpr const char* kImportError = "format.invalid";

inline constexpr std::uint64_t kMaxImportInputBytes = 128u << 20;
inline constexpr std::size_t kMaxImportEntries = 10'000;
inline constexpr std::uint64_t kMaxImportExpandedBytes = 512u << 20;
inline constexpr int kMaxArchiveDepth = 3;

// The one entry of a font-library backup.
inline constexpr std::string_view kBackupEntryName = "tessa-line-font-library.json";
inline constexpr std::string_view kBackupKind = "tessa-line-font-library";

struct UnresolvedGlyph {
  std::string file;  // the glyph key without its leading "?"
  std::size_t fontIndex = 0;
  std::string glyphKey;
};

struct ImportDraft {
  std::vector<StitchFont> fonts;            // each with its identity, each id once
  std::vector<std::string> warnings;        // paths of files that could not be read
  std::vector<UnresolvedGlyph> unresolved;  // glyphs whose key is not one character
};

// Called with the name of each file and each archive entry as it is read
// ("Block.zip: uc/A.pes").
using ImportProgress = std::function<void(const std::string& step)>;

Result<ImportDraft> importFontPacks(const std::vector<PackItem>& files, const ImportProgress& progress = {});

nlohmann::json draftToJson(const ImportDraft& draft);

}  // namespace engine::fonts
