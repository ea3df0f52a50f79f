// The fonts installed on the computer, for the text dialog: listed with the
// names their files give, and read on request.
//
// A font is listed when it lies (under its canonical path) inside one of the
// system's font folders or their subfolders, its name ends in ".ttf" or
// ".otf" in any case (collections and other formats are not listed), and it
// is no larger than 32 MiB: exactly the fonts that read_system_font gives.
// Names come from the file's name table (through FreeType): the family is
// the typographic family (name 16), else the family (1); the name is the
// full name (4), else the family; a file without either, or one that does
// not parse, is listed under its file name without extension.
//
//   auto fonts = system_fonts::list_system_fonts();       // [{name, family, path}]
//   auto bytes = system_fonts::read_system_font(fonts[0].path);
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/commands/router.h"

namespace system_fonts {

inline constexpr std::uintmax_t kMaxFontBytes = 33'554'432;  // 32 MiB
inline constexpr const char* kOutside = "path outside the system font directories";
inline constexpr const char* kSizeLimit = "font-size-limit";

struct FontEntry {
  std::string name;
  std::string family;
  std::string path;  // as text, invalid UTF-8 replaced
};
commands::Json to_json(const FontEntry& entry);

// The fonts of `folders` in folder order and directory order (neither sorted
// nor de-duplicated); unreadable folders and files are skipped.
std::vector<FontEntry> list_fonts(const std::vector<std::filesystem::path>& folders);
std::vector<FontEntry> list_system_fonts();

// The bytes of the font at `path` when its canonical path, and that of the
// file actually opened, lie inside one of `folders` (compared component by
// component). Errors: kOutside, kSizeLimit for more than 32 MiB, the
// operating system's error text.
commands::Result<commands::Bytes> read_font(const std::string& path, const std::vector<std::filesystem::path>& folders);
commands::Result<commands::Bytes> read_system_font(const std::string& path);

}  // namespace system_fonts
