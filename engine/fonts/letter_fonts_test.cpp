#include "engine/fonts/letter_fonts.h"

#include <gtest/gtest.h>

#include "engine/fonts/descender_rule.h"
#include "engine/fonts/font_test_packs.h"

namespace engine::fonts {
namespace {

TEST(LetterFonts, NamesFromPaths) {
  struct Case {
    std::string path, family, label;
    double height;
    std::optional<std::string> character;
  };
  const Case cases[] = {
      // a: family, marker, text, hundredths of an inch
      {"Block uc A100.pes", "Block", "100", 25.4, "A"},
      {"Block lc A100.pes", "Block", "100", 25.4, "a"},
      {"Block sym amp100.pes", "Block", "100", 25.4, "&"},
      {"Block Script num 7150.jef", "Block Script", "150", 1.5 * 25.4, "7"},
      {"Block sym nothing100.pes", "Block", "100", 25.4, std::nullopt},
      // b: character, family, inches with "x" as decimal mark
      {"set/ABlock1x5in.dst", "Block", "1.5in", 1.5 * 25.4, "A"},
      {"qRound2in.exp", "Round", "2in", 2 * 25.4, "q"},
      // c: optional case word, character, number and "inch"; family from the folder
      {"Cursive/UpperB 1.25 inch.pes", "Cursive", "1.25 in", 1.25 * 25.4, "B"},
      {"Lowerc 2inch.pes", "Embroidery font", "2 in", 2 * 25.4, "c"},
      // d: folders
      {"Block/2 in/uc/pes/a.pes", "Block", "2 in", 2 * 25.4, "A"},
      {"Block/1x5 inch/lower/Q.dst", "Block", "1.5 inch", 1.5 * 25.4, "q"},
      {"Tessaline Block/25 mm/ä.dst", "Tessaline Block", "25 mm", 25, "ä"},
      {"Tessaline Block/25 mm/uc/ä.dst", "Tessaline Block", "25 mm", 25, "Ä"},
      {"pes/star.pes", "Embroidery font", "Original", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const LetterName n = letterNameOf(c.path);
    EXPECT_EQ(n.family, c.family);
    EXPECT_EQ(n.sizeLabel, c.label);
    EXPECT_NEAR(n.heightMm, c.height, 1e-9);
    EXPECT_EQ(n.character, c.character);
  }
}

TEST(LetterFonts, ArchiveBaseNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"Block-embroidery-font-12.zip", "Block embroidery font 12"},
      {"Block-font-embroidery-12.zip", "Block"},
      {"Block_Fonts_Embroidery_Design_2024.ZIP", "Block"},
      {"Block-embroidery-12.zip", "Block"},
      {"Round-embroidery-font-small.zip", "Round"},
      {"my_pretty-font.zip", "my pretty font"},
      {"embroidery-12.zip", "embroidery 12"},
  };
  for (const auto& [file, base] : cases) EXPECT_EQ(archiveBaseName(file), base) << file;
}

// A glyph of stitch rows `width` wide between `top` and `bottom`, its
// baseline at its bottom.
StitchGlyph rows(const std::string& c, double top, double bottom, double width = 4, double step = 0.25) {
  StitchGlyph g;
  g.character = c;
  for (double y = top; y <= bottom + 1e-9; y += step) {
    g.stitches.push_back({0, y, plan::Command::Stitch});
    g.stitches.push_back({width, y, plan::Command::Stitch});
  }
  g.threads = {{"t", "#000000", "", {}}};
  g.baselineMm = bottom;
  return g;
}

TEST(DescenderRule, MovesBaselinesOfDescendersOnly) {
  StitchFont font;
  for (const char* c : {"a", "c", "e", "o"}) font.glyphs[c] = rows(c, 5, 10);  // x-height 5
  font.glyphs["p"] = rows("p", 5, 12);  // 2 mm below the x-height: the candidate holds
  font.glyphs["A"] = rows("A", 0, 10);
  font.glyphs["y"] = rows("y", 5, 15.5);  // 5.5 deep: not believed from the top
  StitchGlyph j = rows("j", 5, 12);       // a tail with a separate dot above it
  j.stitches.push_back({0, 3, plan::Command::Jump});
  j.stitches.push_back({0, 3.5, plan::Command::Stitch});
  j.stitches.push_back({0.5, 3.5, plan::Command::Stitch});
  font.glyphs["j"] = j;

  applyDescenderRule(font);
  EXPECT_DOUBLE_EQ(font.glyphs["p"].baselineMm, 10);
  EXPECT_DOUBLE_EQ(font.glyphs["a"].baselineMm, 10);
  EXPECT_DOUBLE_EQ(font.glyphs["A"].baselineMm, 10);
  EXPECT_DOUBLE_EQ(font.glyphs["j"].baselineMm, 10);    // the tallest run is 7 high, 2 below h
  EXPECT_DOUBLE_EQ(font.glyphs["y"].baselineMm, 15.5);  // no plausible depth: unchanged

  // Limited to one character, and to glyphs still at their bottom.
  StitchFont limited = font;
  limited.glyphs["p"].baselineMm = 12;
  limited.glyphs["q"] = rows("q", 5, 12);
  applyDescenderRule(limited, {std::set<std::string>{"q"}, true});
  EXPECT_DOUBLE_EQ(limited.glyphs["q"].baselineMm, 10);
  EXPECT_DOUBLE_EQ(limited.glyphs["p"].baselineMm, 12);

  StitchFont noXHeight;
  noXHeight.glyphs["p"] = rows("p", 5, 12);
  applyDescenderRule(noXHeight);
  EXPECT_DOUBLE_EQ(noXHeight.glyphs["p"].baselineMm, 12);
}

TEST(DescenderRule, FindsTheBowl) {
  StitchFont font;
  for (const char* c : {"a", "n", "o"}) font.glyphs[c] = rows(c, 5, 10);
  // A "g" with a serif at 2 mm (so its top is no help), a bowl from 4 to 9
  // and a narrow tail down to 12.5: the bowl's centre 6.5 plus h / 2.
  StitchGlyph g = rows("g", 4, 9, 4, 0.1);
  g.stitches.insert(g.stitches.begin(), {2, 2, plan::Command::Stitch});
  for (double y = 9.1; y <= 12.5 + 1e-9; y += 0.1) g.stitches.push_back({3.5, y, plan::Command::Stitch});
  g.baselineMm = 12.5;
  font.glyphs["g"] = g;
  applyDescenderRule(font);
  EXPECT_NEAR(font.glyphs["g"].baselineMm, 9, 0.13);
}

TEST(LetterFonts, BuildsFontsFromMachineFiles) {
  const StitchFont source = testing::sampleFont("ABp");
  std::vector<PackItem> items;
  for (const auto& [key, glyph] : source.glyphs)
    items.push_back({"Block/10 mm/" + key + ".dst", testing::machineFileOf(glyph)});
  items.push_back({"Block/10 mm/star-shape.pes", testing::machineFileOf(source.glyphs.at("A"), "pes")});
  items.push_back({"Block/10 mm/broken.dst", testing::bytesOf("not a design")});
  std::vector<std::string> warnings;
  auto fonts = letterFonts(items, "pack.zip", warnings);
  ASSERT_EQ(fonts.size(), 1u);
  const StitchFont& f = fonts[0];
  EXPECT_EQ(f.family, "Block");
  EXPECT_EQ(f.sizeLabel, "10 mm");
  EXPECT_DOUBLE_EQ(f.nominalHeightMm, 10);
  EXPECT_DOUBLE_EQ(f.wordSpacingMm, 3);
  EXPECT_EQ(f.source, "letters");
  EXPECT_EQ(f.glyphs.size(), 4u);
  ASSERT_TRUE(f.glyphs.count("?Block/10 mm/star-shape.pes"));
  const StitchGlyph& a = f.glyphs.at("A");
  EXPECT_NEAR(a.advanceMm, 4, 0.051);
  EXPECT_NEAR(a.baselineMm, stitchBox(a)->maxY, 1e-9);  // the bottom, as the file knows no baseline
  EXPECT_EQ(warnings, std::vector<std::string>{"Block/10 mm/broken.dst"});
}

TEST(LetterFonts, MergesIntoAResemblingBxFont) {
  StitchFont bx = testing::sampleFont("ABCDEF");
  StitchFont letters = testing::sampleFont("ABCDEGH");
  letters.glyphs["G"].stitches.push_back({1, 1, plan::Command::Stitch});
  letters.glyphs["H"].stitches = bx.glyphs["F"].stitches;  // F's shape, named H by the letters
  std::vector<StitchFont> bxFonts = {bx};
  auto left = mergeIntoBxFonts(bxFonts, {letters});
  EXPECT_TRUE(left.empty());
  const auto& glyphs = bxFonts[0].glyphs;
  EXPECT_TRUE(glyphs.count("G"));
  EXPECT_FALSE(glyphs.count("F"));
  ASSERT_TRUE(glyphs.count("?F|H"));
  EXPECT_EQ(glyphs.at("?F|H").character, "F / H");

  std::vector<StitchFont> other = {testing::sampleFont("VWXYZ")};
  EXPECT_EQ(mergeIntoBxFonts(other, {letters}).size(), 1u);
}

}  // namespace
}  // namespace engine::fonts
