/*
 * Pins the SHA-256 digest to known values, and the font identity to an exact canonical text, key
 * order and escaping. The identity tests start from the one-glyph font that oneGlyph builds, edit
 * it, and look at identityText or at the id that assignIdentity stores. The expected texts are
 * literals, so a change in number form, key order or escaping shows up here as a failed
 * comparison.
 */
#include "engine/fonts/font_identity.h"

#include <gtest/gtest.h>

#include "engine/fonts/sha256.h"

namespace engine::fonts {
namespace {

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // These 56 bytes leave no room in a 64-byte block for the padding byte and the 8-byte length (56
  // + 1 + 8 = 65), so the padding runs into a second block.
  EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // One million bytes fill exactly 15,625 blocks of 64, so the padding takes a block of its own.
  EXPECT_EQ(sha256Hex(std::string(1'000'000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

StitchFont oneGlyph(const std::string& key) {
  StitchFont font;
  font.name = "Name";
  font.nominalHeightMm = 10;
  font.letterSpacingMm = 0.5;
  font.wordSpacingMm = 3;
  StitchGlyph g;
  g.character = key;
  // 0.1 and -2e-7 exercise the shortest number form, the second one with an exponent; the
  // mixed-case hex below exercises the lower-casing.
  g.stitches = {{0, 1, plan::Command::Stitch}, {0.1, -2e-7, plan::Command::Jump}};
  g.threads = {{"id", "#AbCdEf", "Thread", {}}};
  g.advanceMm = 4;
  font.glyphs[key] = g;
  return font;
}

TEST(FontIdentity, CanonicalText) {
  StitchFont font = oneGlyph("\"");
  EXPECT_EQ(
      identityText(font),
      R"({"glyphs":{"\"":{"advanceMm":4,"baselineMm":0,"character":"\"","offsetXMm":0,)"
      R"("stitches":[{"cmd":"stitch","x":0,"y":1},{"cmd":"jump","x":0.1,"y":-2e-7}],)"
      R"("threads":[{"hex":"#abcdef"}]}},"letterSpacingMm":0.5,"multicolor":false,"nominalHeightMm":10,"wordSpacingMm":3})");
  font.capHeightMm = 7.25;
  EXPECT_TRUE(identityText(font).starts_with(R"({"capHeightMm":7.25,"glyphs":)"));
}

// JavaScript compares strings by UTF-16 code units: a character beyond
// U+FFFF (a surrogate pair from U+D800) sorts before U+E000..U+FFFF, unlike
// in UTF-8 byte order.
TEST(FontIdentity, KeysInCodeUnitOrder) {
  // In UTF-16 U+1F600 starts with D83D, below FB01; in UTF-8 it starts with F0, above the EF of
  // U+FB01. Comparing bytes would therefore swap the last two keys.
  StitchFont font = oneGlyph("\xEF\xAC\x81");                     // U+FB01
  font.glyphs["\xF0\x9F\x98\x80"] = font.glyphs.begin()->second;  // U+1F600
  font.glyphs["\xF0\x9F\x98\x80"].character = "\xF0\x9F\x98\x80";
  font.glyphs["A"] = font.glyphs.begin()->second;
  font.glyphs["A"].character = "A";
  const std::string text = identityText(font);
  const auto a = text.find("\"A\":"), emoji = text.find("\"\xF0\x9F\x98\x80\":"),
             ligature = text.find("\"\xEF\xAC\x81\":");
  EXPECT_LT(a, emoji);
  EXPECT_LT(emoji, ligature);
  EXPECT_TRUE(codeUnitLess("\xF0\x9F\x98\x80", "\xEF\xAC\x81"));
  EXPECT_FALSE(codeUnitLess("\xEF\xAC\x81", "\xF0\x9F\x98\x80"));
}

TEST(FontIdentity, WhatCountsAndWhatDoesNot) {
  StitchFont base = oneGlyph("A");
  assignIdentity(base);
  EXPECT_EQ(base.id, std::string(kFontIdPrefix) + base.contentVersion);
  EXPECT_EQ(base.contentVersion.size(), 64u);
  EXPECT_EQ(base.multicolor, false);

  struct Case {
    const char* name;
    void (*edit)(StitchFont&);
    bool changes;
  };
  const Case cases[] = {
      {"name", [](StitchFont& f) { f.name = "Other"; }, false},
      {"family and size label", [](StitchFont& f) { f.family = "F", f.sizeLabel = "1 in"; }, false},
      {"favourite and source", [](StitchFont& f) { f.favorite = true, f.source = "bx"; }, false},
      {"thread id and name",
       [](StitchFont& f) {
         // The hex differs from the base's #AbCdEf in letter case alone, so this case also shows
         // that case does not count.
         f.glyphs["A"].threads[0] = {"x", "#abcdef", "Other", {}};
       },
       false},
      {"one stitch", [](StitchFont& f) { f.glyphs["A"].stitches[0].x = 0.001; }, true},
      {"a thread colour", [](StitchFont& f) { f.glyphs["A"].threads[0].hex = "#abcdee"; }, true},
      {"letter spacing", [](StitchFont& f) { f.letterSpacingMm = 0.6; }, true},
      {"word spacing", [](StitchFont& f) { f.wordSpacingMm = 2; }, true},
      {"cap height", [](StitchFont& f) { f.capHeightMm = 7; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The copy still carries the id of base; assignIdentity has to replace it for a change to
    // show.
    StitchFont edited = base;
    c.edit(edited);
    assignIdentity(edited);
    EXPECT_EQ(edited.id != base.id, c.changes);
  }
}

TEST(FontIdentity, EscapesAsJsonStringify) {
  EXPECT_EQ(jsonStringLiteral("a\"b\\c\n\t\x01\x7f/\xE2\x80\xA8"), "\"a\\\"b\\\\c\\n\\t\\u0001\x7f/\xE2\x80\xA8\"");
}

}  // namespace
}  // namespace engine::fonts
