// The outline-font store: font files the user loaded for lettering, and the
// favourite marks, kept across sessions in the folder "outline-fonts-v1" of
// the application's data folder.
//
// The folder holds one index "index-v1.json" (version, favorites, fonts
// {name: {sha256, bytes}}, legacyMigrated, favoriteOverrides, removed) and
// one blob "<sha256>.font" per distinct content, so two names with the same
// bytes share one blob. Every operation loads the index, changes it and
// saves it under one process-wide lock; blobs and the index are replaced
// atomically, and a blob is deleted once no name refers to it.
//
// Until the page has moved the fonts of its older browser storage over
// (legacyMigrated), the user's favourite choices and removals are remembered
// so that the migration does not undo them.
//
//   auto prefs = outline_fonts::write_font("Grotesk", base64, true, false);
//   if (!prefs) return prefs.error();          // "font-storage-size", ...
//   auto bytes = outline_fonts::read_font("Grotesk");   // base64 text or nullopt
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/commands/router.h"

namespace outline_fonts {

inline constexpr std::size_t kMaxFonts = 1024;
inline constexpr std::size_t kMaxNames = 4096;
inline constexpr std::uint64_t kMinFontBytes = 12;
inline constexpr std::uint64_t kMaxFontBytes = 33'554'432;    // 32 MiB
inline constexpr std::uint64_t kMaxTotalBytes = 134'217'728;  // 128 MiB
inline constexpr std::uint64_t kMaxIndexBytes = 8'388'608;    // 8 MiB
inline constexpr std::size_t kMaxBase64Length = 44'739'244;   // 4 * ceil(32 MiB / 3)

// {favorites, saved, legacyMigrated}: the answer of every command but read.
struct Preferences {
  std::vector<std::string> favorites;  // sorted
  std::vector<std::string> saved;      // sorted
  bool legacyMigrated = false;
};
commands::Json to_json(const Preferences& p);

// Whether `name` may name a font: not blank, at most 4096 bytes and 1024
// characters, no NUL.
bool valid_name(const std::string& name);

commands::Result<Preferences> preferences();

// The stored font as base64 text, nullopt when the name is not saved.
// Errors: "font-storage-invalid" (a bad name, a blob that does not match the
// index), "font-storage-read".
commands::Result<std::optional<std::string>> read_font(const std::string& name);

// Stores `data` (base64 of a TrueType, OpenType, Apple TrueType or WOFF 1
// file of 12 bytes to 32 MiB) under `name` and/or sets its favourite mark.
// A legacy write (the migration's) changes nothing once migrated or for a
// name the user saved or removed meanwhile. Errors: "font-storage-invalid",
// "font-storage-size", "font-storage-limit", "font-storage-write".
commands::Result<Preferences> write_font(const std::string& name, const std::optional<std::string>& data,
                                         std::optional<bool> favorite, bool legacy);

commands::Result<Preferences> remove_font(const std::string& name);

// Adds the migrated favourites (except those the user decided on meanwhile);
// with `complete`, marks the migration done.
commands::Result<Preferences> migrate(const std::vector<std::string>& favorites, bool complete);

}  // namespace outline_fonts
