// Stitch fonts built from lettering sets: archives holding one machine file
// per letter (PES, JEF, EXP, DST or TAP, with INF colour companions), named
// by conventions that say the font, its size and the character.
//
// The item path gives family, size and character by the first rule that fits
// its base name (the file name without extension):
//   a  "<family> <uc|lc|num|sym> <text><3 digits>"  size in hundredths of an inch
//   b  "<character><family><digits[x digits]>in"    size in inches, "x" the decimal mark
//   c  "[Lower|Upper|Number]<character> <number> inch", the family from the parent folder
//   d  the folders: upper/lower/uc/lc set the case, "<number> in|inch|mm" the
//      size, the deepest other folder (not a format folder) the family.
// Files are read with readMachineFile; a letter set that shares the shapes
// of a BX font of the same pack is merged into it.
//
//   LetterName n = letterNameOf("Block/uc/A.pes", "Block font");   // 'A', family "Block"
//   auto fonts = letterFonts(items, "Block-embroidery-font-12.zip", warnings);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fonts/font_record.h"
#include "engine/fonts/zip_archive.h"

namespace engine::fonts {

// A file of a font pack: its path inside the pack and its bytes.
struct PackItem {
  std::string name;
  Bytes bytes;
};

struct LetterName {
  std::string family;     // "Embroidery font" when the path does not say
  std::string sizeLabel;  // "Original" when it does not say
  double heightMm = 0;    // 0 when it does not say
  std::optional<std::string> character;
};

// Family, size and character of a letter file by the rules above.
LetterName letterNameOf(std::string_view path);

// The family of letter files whose path does not name one, from the pack's
// file name: without ".zip", without a trailing "-[font[s]-]embroidery[-design]-<digits>"
// and then "-embroidery-font-small" ("-" or "_", any case), "-" and "_" made spaces.
std::string archiveBaseName(std::string_view fileName);

// The letter fonts of the machine files among `items` (INF companions found
// by path), in the order pes, jef, exp, dst, tap, then by name; each with
// descender baselines, without identity. Unreadable files add their path to
// `warnings`.
std::vector<StitchFont> letterFonts(const std::vector<PackItem>& items, std::string_view packName,
                                    std::vector<std::string>& warnings);

// Folds letter fonts into BX fonts of the same pack they resemble (at least
// 5 shared characters, at least max(5, 80 %) of them with the same stitch
// shape): missing letters are added, a letter whose shape a BX glyph of
// another character has turns that BX glyph into an unclear key
// "?<bx>|<letter>" for the user to resolve. The letter fonts left over are
// answered.
std::vector<StitchFont> mergeIntoBxFonts(std::vector<StitchFont>& bxFonts, std::vector<StitchFont> letterFonts);

}  // namespace engine::fonts
