// The stitch-font library's catalogue: one JSON text file that the page reads
// and replaces whole.
//
// The native side does not interpret the catalogue beyond checking that a new
// one is a JSON array of at most 4,096 entries; the page parses it. A write
// goes through a temporary file and a rename, so a reader never sees a partly
// written catalogue and a failed write keeps the old one.
//
//   auto text = stitch_fonts::read_library();        // "[]" when there is none
//   auto done = stitch_fonts::write_library(R"([{"id":"a"}])");
#pragma once

#include <filesystem>
#include <string>

#include "app/commands/router.h"

namespace stitch_fonts {

inline constexpr std::uint64_t kMaxCatalogBytes = 536'870'912;  // 512 MiB
inline constexpr std::size_t kMaxCatalogEntries = 4096;

// The catalogue file "catalog-v1.json" in the folder "stitch-fonts" of the
// application's data folder, creating the folder when missing. Error:
// "font-storage-unavailable".
commands::Result<std::filesystem::path> location();

// The catalogue's text, "[]" only when there is no catalogue file. Errors:
// "font-storage-unavailable", "font-storage-read", "font-storage-limit".
commands::Result<std::string> read_library();

// Replaces the catalogue with `json`, stored exactly as given. Errors:
// "font-storage-limit", "font-storage-invalid", "font-storage-unavailable",
// "font-storage-write", "font-storage-publish".
commands::Result<engine::Ok> write_library(const std::string& json);

}  // namespace stitch_fonts
