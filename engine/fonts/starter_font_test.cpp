// The starter font as it ships (engine/fonts/starter/), and the three kinds
// of font pack built from it: its backup, a lettering set of one DST file per
// glyph, and BX files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/fonts/bx_reader.h"
#include "engine/fonts/font_backup.h"
#include "engine/fonts/font_identity.h"
#include "engine/fonts/font_pack_import.h"
#include "engine/fonts/font_test_packs.h"
#include "engine/test_paths.h"

namespace engine::fonts {
namespace {

// The text is UTF-8, so an umlaut or ß takes two bytes and size() exceeds the number of
// characters.
const std::string kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789ÄÖÜäöüß.,:;!?-'\"()&/+";

// Goes through the same importFontPacks as a user's pack. A failed import is recorded as a test
// failure and answered with an empty list, so callers check the size or use at(), which throws
// instead of reading past the end.
std::vector<StitchFont> starterFonts() {
  const std::filesystem::path file =
      std::filesystem::path(TESSALINE_SOURCE_DIR) / "engine/fonts/starter/Tessaline-Block-fonts.zip";
  std::ifstream in(file, std::ios::binary);
  const Bytes zip((std::istreambuf_iterator<char>(in)), {});
  auto draft = importFontPacks({{"Tessaline-Block-fonts.zip", zip}});
  if (!draft) ADD_FAILURE() << draft.error().detail;
  return draft ? draft->fonts : std::vector<StitchFont>{};
}

TEST(StarterFont, ShipsAsABackupOfThreeFonts) {
  const std::vector<StitchFont> fonts = starterFonts();
  ASSERT_EQ(fonts.size(), 3u);
  const std::pair<const char*, const char*> expected[] = {
      {"Tessaline Block", "10 mm"}, {"Tessaline Block", "25 mm"}, {"Tessaline Block two-colour", "25 mm"}};
  std::size_t count = 0;
  // Counts characters by leaving out UTF-8 continuation bytes (10xxxxxx): of "Ä", C3 84, the C3
  // counts and the 84 does not.
  for (std::size_t i = 0; i < kCharacters.size(); ++i)
    count += (static_cast<unsigned char>(kCharacters[i]) & 0xC0) != 0x80;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    SCOPED_TRACE(fonts[i].name);
    EXPECT_EQ(fonts[i].name, expected[i].first);
    EXPECT_EQ(fonts[i].sizeLabel, expected[i].second);
    EXPECT_EQ(fonts[i].glyphs.size(), count);
    EXPECT_EQ(*fonts[i].multicolor, i == 2);
    for (const auto& [key, glyph] : fonts[i].glyphs) EXPECT_EQ(glyph.threads.size(), i == 2 ? 2u : 1u) << key;
  }
  // Written again, the backup reads back to the same fonts.
  auto again = importFontPacks({{"again.zip", *writeFontBackup(fonts)}});
  ASSERT_TRUE(again);
  // The identities are compared position by position, so the order of the fonts has to survive as
  // well.
  for (std::size_t i = 0; i < fonts.size(); ++i) EXPECT_EQ(again->fonts[i].id, fonts[i].id);
}

// Y grows downwards, so maxY is the lowest stitch: 0 for a letter standing on its baseline,
// positive for a descender. The glyph must have stitches, as the box is dereferenced unchecked.
double depthBelowBaseline(const StitchGlyph& g) { return stitchBox(g)->maxY - g.baselineMm; }

TEST(StarterFont, ReadsBackAsALetteringSet) {
  const StitchFont font = starterFonts().at(1);  // 25 mm
  std::vector<testing::RawEntry> entries;
  for (const auto& [key, glyph] : font.glyphs) {
    // A key of one byte keeps out the umlauts; digits and punctuation are dropped too, which
    // leaves the 26 + 26 = 52 glyphs expected below.
    const bool upper = key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z';
    const bool lower = key.size() == 1 && key[0] >= 'a' && key[0] <= 'z';
    if (upper || lower) {
      entries.push_back({"Tessaline Block/25 mm/" + std::string(upper ? "uc/" : "lc/") + key + ".dst",
                         testing::machineFileOf(glyph)});
    }
  }
  // The pack name alone would give the family "Tessaline Block embroidery font 25", so the family
  // checked below must come from the folder.
  auto draft = importFontPacks({{"Tessaline-Block-embroidery-font-25.zip", testing::rawZip(entries)}});
  ASSERT_TRUE(draft) << draft.error().detail;
  ASSERT_EQ(draft->fonts.size(), 1u);
  const StitchFont& letters = draft->fonts[0];
  EXPECT_EQ(letters.family, "Tessaline Block");
  EXPECT_EQ(letters.sizeLabel, "25 mm");
  EXPECT_EQ(letters.glyphs.size(), 52u);
  for (const auto& [key, glyph] : letters.glyphs) {
    SCOPED_TRACE(key);
    const StitchBox a = *stitchBox(glyph), b = *stitchBox(font.glyphs.at(key));
    // DST moves in steps of 0.1 mm, so each edge may shift by 0.05 and a width or height by 0.1.
    // Positions are not compared, only sizes.
    EXPECT_NEAR(a.maxX - a.minX, b.maxX - b.minX, 0.11);
    EXPECT_NEAR(a.maxY - a.minY, b.maxY - b.minY, 0.11);
  }
  // The descender rule finds the baselines the DST files do not carry.
  for (const char* c : {"g", "p", "q", "y", "j"}) {
    SCOPED_TRACE(c);
    // The rule estimates the baseline from the letter shapes, hence the wide tolerance. The second
    // check shows that the baseline left the bottom of the stitches, where the depth would be 0.
    EXPECT_NEAR(depthBelowBaseline(letters.glyphs.at(c)), depthBelowBaseline(font.glyphs.at(c)), 1.5);
    EXPECT_GT(depthBelowBaseline(letters.glyphs.at(c)), 1);
  }
  // A letter without a descender must keep its baseline at its lowest stitch.
  EXPECT_NEAR(depthBelowBaseline(letters.glyphs.at("a")), 0, 1e-9);
}

TEST(StarterFont, ReadsBackAsBxFiles) {
  const StitchFont font = starterFonts().at(0);  // 10 mm, one colour
  auto read = readBxFont(testing::writeBx(font), "Tessaline Block.bx", [](std::size_t) -> Status { return Ok{}; });
  ASSERT_TRUE(read) << read.error().detail;
  EXPECT_EQ(read->glyphs.size(), font.glyphs.size());
  EXPECT_DOUBLE_EQ(read->nominalHeightMm, 10);  // the cap height
  for (const auto& [key, glyph] : font.glyphs) {
    SCOPED_TRACE(key);
    const StitchBox a = *stitchBox(read->glyphs.at(key)), b = *stitchBox(glyph);
    EXPECT_NEAR(a.minY, b.minY, 0.0125);
    // The advance is held against the width of the glyph just read, not against the starter font's
    // own advance.
    EXPECT_NEAR(a.maxX - a.minX, read->glyphs.at(key).advanceMm, 1e-9);
    EXPECT_DOUBLE_EQ(read->glyphs.at(key).baselineMm, glyph.baselineMm);
  }
}

}  // namespace
}  // namespace engine::fonts
