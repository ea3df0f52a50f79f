/*
 * Tests readBxFont on files that writeBx builds from small sample fonts. A font is written and
 * read back to compare every stitch, names and sizes are tried from each place they can come from,
 * and files with one altered part must fail with the message for that part. The last test holds
 * the reader to the caller's answer about the payload size. BxShape carries the alterations, and
 * the default shape is the layout the reader accepts.
 */
#include "engine/fonts/bx_reader.h"

#include <gtest/gtest.h>

#include "engine/fonts/font_test_packs.h"

namespace engine::fonts {
namespace {

using testing::BxShape;
using testing::sampleFont;
using testing::writeBx;

// Allows every payload size, for the tests that are not about the limit.
Status anySize(std::size_t) { return Ok{}; }

TEST(BxReader, ReadsTheDocumentedLayout) {
  StitchFont source = sampleFont("ABgä");
  source.name = "Block 1.5in";
  source.letterSpacingMm = 0.5;
  // Set by hand, so that the comparison below shows a glyph's own baseline coming back.
  source.glyphs["g"].baselineMm = 7.5;
  const Bytes file = writeBx(source);
  std::size_t declared = 0;
  // Records the length, which shows both that the check was called and that it was given a size
  // above 0.
  auto font = readBxFont(file, "fonts/Block 1.5in.bx", [&](std::size_t n) -> Status {
    declared = n;
    return Ok{};
  });
  ASSERT_TRUE(font) << font.error().detail;
  EXPECT_GT(declared, 0u);
  EXPECT_EQ(font->name, "Block 1.5in");
  EXPECT_EQ(font->family, "Block");
  EXPECT_EQ(font->sizeLabel, "1.5 in");
  EXPECT_DOUBLE_EQ(font->nominalHeightMm, 1.5 * 25.4);
  EXPECT_DOUBLE_EQ(*font->capHeightMm, 10);
  EXPECT_DOUBLE_EQ(font->letterSpacingMm, 0.5);
  EXPECT_DOUBLE_EQ(font->wordSpacingMm, 3);
  EXPECT_EQ(font->source, "bx");
  ASSERT_EQ(font->glyphs.size(), 4u);
  for (const auto& [key, glyph] : source.glyphs) {
    SCOPED_TRACE(key);
    const StitchGlyph& read = font->glyphs.at(key);
    EXPECT_EQ(read.character, key);
    ASSERT_EQ(read.stitches.size(), glyph.stitches.size());
    for (std::size_t i = 0; i < glyph.stitches.size(); ++i) {
      // The positions are sums of 1/40 mm steps, so they are compared within a tolerance and not
      // bit for bit.
      EXPECT_NEAR(read.stitches[i].x, glyph.stitches[i].x, 1e-9);
      EXPECT_NEAR(read.stitches[i].y, glyph.stitches[i].y, 1e-9);
      EXPECT_EQ(read.stitches[i].cmd, glyph.stitches[i].cmd);
    }
    EXPECT_EQ(read.threads.size(), 1u);
    EXPECT_EQ(read.threads[0].hex, "#112233");
    EXPECT_EQ(read.threads[0].id, "bx-0");
    EXPECT_DOUBLE_EQ(read.baselineMm, glyph.baselineMm);
    EXPECT_DOUBLE_EQ(read.advanceMm, glyph.advanceMm);
    EXPECT_DOUBLE_EQ(read.offsetXMm, 0);
  }
}

TEST(BxReader, NamesAndSizes) {
  struct Case {
    std::string fontName, fileName, family, label;
    double height;
  };
  // In turn: the size comes from the font's name, so "x.bx" has no say; an empty name falls back
  // to the file's; neither holds a size, so the cap height counts; and the file's size is used
  // although the name stays "Plain".
  const Case cases[] = {
      {"Script.150", "x.bx", "Script", "1.5 in", 1.5 * 25.4},
      {"", "Round_2 IN.BX", "Round", "2 in", 2 * 25.4},
      {"Plain", "Plain.bx", "Plain", "Plain", 10},  // the cap height
      {"Plain", "Plain 0.75in.bx", "Plain", "0.75 in", 0.75 * 25.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    StitchFont source = sampleFont("A");
    source.name = c.fontName;
    auto font = readBxFont(writeBx(source), c.fileName, anySize);
    ASSERT_TRUE(font) << font.error().detail;
    EXPECT_EQ(font->family, c.family);
    EXPECT_EQ(font->sizeLabel, c.label);
    EXPECT_DOUBLE_EQ(font->nominalHeightMm, c.height);
  }
}

TEST(BxReader, RefusesWhatItDoesNotKnow) {
  struct Case {
    const char* message;
    BxShape shape;
  };
  std::vector<Case> cases;
  // Each case starts from a fresh shape, so one edit cannot carry over into the next.
  auto add = [&](const char* message, auto edit) {
    BxShape shape;
    edit(shape);
    cases.push_back({message, shape});
  };
  add("BX unsupported installer version", [](BxShape& s) { s.version = "BX002"; });
  add("BX unsupported kerning variant", [](BxShape& s) { s.kerning = 1.0f; });
  add("BX unsupported point attributes", [](BxShape& s) { s.attribute = 1; });
  add("BX unsupported command 5", [](BxShape& s) { s.firstCommand = 5; });
  add("BX unsupported Z coordinate", [](BxShape& s) { s.firstDz = 3; });
  add("BX unsupported glyph representation", [](BxShape& s) { s.representation = 3; });
  add("BX unsupported multicolor glyph layout", [](BxShape& s) { s.threads = 2; });
  add("BX thread limit", [](BxShape& s) { s.threads = 0; });
  add("BX unsupported thread", [](BxShape& s) { s.threadTag = "v2"; });
  // Without the outline block a character is found but no baseline, and both share one message.
  add("BX ambiguous character or baseline", [](BxShape& s) { s.outline = false; });
  add("BX contains no stitch font", [](BxShape& s) { s.stitchBased = false; });
  // "AB" is two characters and not a capital followed by "U", so it is not shortened to one.
  add("BX unsupported character assignment",
      [](BxShape& s) { s.characterText = [](const std::string&) { return "AB"; }; });
  add("BX unsupported trailing glyph data", [](BxShape& s) { s.trailing = {1, 2, 3}; });
  // A length of 20 is within the limit, so the mismatch only shows when the stream is unpacked.
  add("BX output length", [](BxShape& s) { s.declaredLength = 20; });
  // One byte above kMaxBxPayload, refused on the declared length alone.
  add("BX output limit", [](BxShape& s) { s.declaredLength = (64u << 20) + 1; });
  // Clears the low half of the little-endian glyph count, which makes it 0, below the minimum of
  // 1.
  add("BX glyph limit", [](BxShape& s) { s.editPayload = [](Bytes& p) { p[0] = p[1] = 0; }; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto font = readBxFont(writeBx(sampleFont("AB"), c.shape), "x.bx", anySize);
    ASSERT_FALSE(font);
    EXPECT_EQ(font.error().detail, c.message);
  }

  // Damaged headers and payloads.
  const Bytes good = writeBx(sampleFont("AB"));
  Bytes noMarker = good;
  // This byte lies in the marker, so the search for it finds nothing.
  noMarker[20] = 'X';
  Bytes badPayload = good;
  badPayload[badPayload.size() - 12] ^= 0x40;
  // Only the start of the message is compared: for the two damaged streams "BX" is enough, as the
  // exact failure depends on where the decoder notices.
  const std::pair<const char*, Bytes> broken[] = {
      {"BX contains no supported stitch font", noMarker},
      {"BX missing stitch payload", Bytes(good.begin(), good.begin() + 105)},
      {"BX", badPayload},
      {"BX", Bytes(good.begin(), good.end() - 30)},
  };
  for (const auto& [message, bytes] : broken) {
    SCOPED_TRACE(message);
    auto font = readBxFont(bytes, "x.bx", anySize);
    ASSERT_FALSE(font);
    EXPECT_TRUE(font.error().detail.starts_with(message)) << font.error().detail;
  }
}

// The refusal must come back word for word, not as one of the reader's own messages.
TEST(BxReader, AsksBeforeExpanding) {
  bool asked = false;
  auto font = readBxFont(writeBx(sampleFont("A")), "x.bx", [&](std::size_t) -> Status {
    asked = true;
    return makeError("format.invalid", "Font archive expanded size limit");
  });
  EXPECT_TRUE(asked);
  ASSERT_FALSE(font);
  EXPECT_EQ(font.error().detail, "Font archive expanded size limit");
}

}  // namespace
}  // namespace engine::fonts
