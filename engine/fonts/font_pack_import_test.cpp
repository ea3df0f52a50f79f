/*
 * Runs whole imports on archives built in memory and checks the resulting fonts, the warnings or
 * the message that stopped them. rawZip builds archives whose headers can contradict their
 * contents, and writeBx makes BX files with a chosen declared length or thread count. Stops are
 * compared by message through stopOf, so rewording a message in the importer breaks these tests.
 */
#include "engine/fonts/font_pack_import.h"

#include <gtest/gtest.h>

#include "engine/fonts/font_backup.h"
#include "engine/fonts/font_identity.h"
#include "engine/fonts/font_test_packs.h"

namespace engine::fonts {
namespace {

using testing::bytesOf;
using testing::RawEntry;
using testing::rawZip;
using testing::sampleFont;
using testing::writeBx;

// A lettering set of one DST file per glyph, in "<family>/<size>/" folders.
std::vector<RawEntry> letterEntries(const StitchFont& font, const std::string& folder) {
  std::vector<RawEntry> entries;
  for (const auto& [key, glyph] : font.glyphs)
    entries.push_back({folder + key + ".dst", testing::machineFileOf(glyph)});
  return entries;
}

Result<ImportDraft> importOne(const std::string& name, const Bytes& bytes) { return importFontPacks({{name, bytes}}); }

// A draft that went through yields "(no stop)", so a missing stop shows up as a readable mismatch
// instead of an access to an absent error.
std::string stopOf(const Result<ImportDraft>& draft) { return draft ? "(no stop)" : draft.error().detail; }

TEST(FontPackImport, ReadsBxFilesArchivesAndLetters) {
  const Bytes bx = writeBx(sampleFont("ABC"));
  std::vector<RawEntry> entries = letterEntries(sampleFont("xyz"), "Round/10 mm/");
  entries.push_back({"fonts/Block 1.5in.bx", bx});
  // This entry and the next one are hidden by their path and readme.txt by its extension. None of
  // them may appear among the warnings, although their bytes are not fonts.
  entries.push_back({"__MACOSX/fonts/._Block 1.5in.bx", bytesOf("resource fork")});
  entries.push_back({"fonts/.hidden.bx", bytesOf("ignored")});
  entries.push_back({"fonts/broken.bx", bytesOf("BX001 nothing")});
  entries.push_back({"readme.txt", bytesOf("not a font")});
  std::vector<std::string> steps;
  // The BX font comes in twice, inside the archive and as a file of its own. Both get the same
  // digest, so the second is dropped by id.
  auto draft = importFontPacks({{"pack.zip", rawZip(entries)}, {"Block 1.5in.bx", bx}},
                               [&](const std::string& step) { steps.push_back(step); });
  ASSERT_TRUE(draft) << draft.error().detail;
  // The BX font comes first; the same font in the second file is listed once.
  ASSERT_EQ(draft->fonts.size(), 2u);
  EXPECT_EQ(draft->fonts[0].source, "bx");
  EXPECT_EQ(draft->fonts[0].family, "Sample");
  EXPECT_EQ(draft->fonts[1].source, "letters");
  EXPECT_EQ(draft->fonts[1].family, "Round");
  for (const StitchFont& f : draft->fonts) {
    EXPECT_EQ(f.id, "stitch-font-" + f.contentVersion);
    // Computing the identity again must change nothing, which shows that it was taken after the
    // last change to the glyphs.
    StitchFont again = f;
    assignIdentity(again);
    EXPECT_EQ(again.id, f.id);
  }
  // Warnings carry the path inside the archive, while the progress steps below put the input
  // file's name in front of it.
  EXPECT_EQ(draft->warnings, std::vector<std::string>{"fonts/broken.bx"});
  EXPECT_TRUE(draft->unresolved.empty());
  EXPECT_EQ(steps.front(), "pack.zip");
  EXPECT_NE(std::find(steps.begin(), steps.end(), "pack.zip: fonts/Block 1.5in.bx"), steps.end());

  const nlohmann::json reply = draftToJson(*draft);
  EXPECT_EQ(reply["fonts"].size(), 2u);
  EXPECT_EQ(reply["warnings"][0], "fonts/broken.bx");
}

TEST(FontPackImport, ArchiveSafety) {
  const Bytes bx = writeBx(sampleFont("A"));
  // Builds `depth` archives around one BX file: nested(3) makes the innermost archive and wraps it
  // twice, which is the deepest nesting still read.
  auto nested = [&](int depth) {
    Bytes zip = rawZip({{"inner.bx", bx}});
    for (int d = 1; d < depth; ++d) zip = rawZip({{"level" + std::to_string(d) + ".zip", zip}});
    return zip;
  };
  std::vector<RawEntry> many;
  // The .txt entries are ignored as content but counted all the same. The archive takes the first
  // place in the budget, so the last of the 10,000 entries is number 10,001.
  for (int i = 0; i < 10'000; ++i) many.push_back({"x" + std::to_string(i) + ".txt", {}, true});
  struct Case {
    const char* name;
    Bytes zip;
    std::string stop;  // empty: the import goes through
  };
  // The "bomb" declares nearly 4 GiB against a budget of 512 MiB, so it stops on the declared
  // size, before inflation. The ignored entry "../notes.txt" stops the import even though a
  // readable font comes before it.
  const Case cases[] = {
      {"climbs with ..", rawZip({{"fonts/../../evil.bx", bx}}), "Unsafe font archive path"},
      {"climbs with a backslash", rawZip({{"fonts\\..\\evil.bx", bx}}), "Unsafe font archive path"},
      {"starts with /", rawZip({{"/etc/evil.bx", bx}}), "Unsafe font archive path"},
      {"starts with a drive", rawZip({{"C:x.bx", bx}}), "Unsafe font archive path"},
      {"climbs in an ignored entry", rawZip({{"a.bx", bx}, {"../notes.txt", {}}}), "Unsafe font archive path"},
      {"three levels", nested(3), ""},
      {"four levels", nested(4), "Font archive nesting limit"},
      {"10,000 entries and the file", rawZip(many), "Font archive entry limit"},
      {"a checksum that differs", rawZip({{"a.bx", bx, false, std::nullopt, 99}}), "Font archive checksum"},
      {"a size that differs", rawZip({{"a.bx", bx, false, 10}}), "Font archive size mismatch"},
      {"a bomb", rawZip({{"a.bx", Bytes(1u << 20, 0), false, 0xFFFFFFF0u}}), "Font archive expanded size limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto draft = importOne("pack.zip", c.zip);
    if (c.stop.empty()) {
      EXPECT_TRUE(draft) << stopOf(draft);
      // The single font shows that the innermost archive was really read; an archive skipped with
      // a warning would have ended in "No readable stitch fonts".
      if (draft) EXPECT_EQ(draft->fonts.size(), 1u);
    } else {
      EXPECT_EQ(stopOf(draft), c.stop);
    }
  }
}

TEST(FontPackImport, BudgetsAcrossFiles) {
  // One byte above the limit; exactly 128 MiB would pass this check.
  EXPECT_EQ(stopOf(importFontPacks({{"a.bx", Bytes((128u << 20) + 1)}})), "Font import input size limit");
  // The files are empty, so the input size passes and the number of files alone stops the import
  // before the first is read.
  std::vector<PackItem> files(10'001, PackItem{"a.bx", {}});
  EXPECT_EQ(stopOf(importFontPacks(files)), "Font archive entry limit");
  // An unreadable archive is only a warning, so the stop comes at the end, when no font has been
  // found.
  EXPECT_EQ(stopOf(importOne("nothing.zip", bytesOf("no archive"))), "No readable stitch fonts");
  // A BX payload is counted before it is decompressed: 64 MiB declared
  // nine times passes the 512 MiB together.
  testing::BxShape big;
  // Eight times 64 MiB equals the limit, which is still allowed, so nine files pass it whatever
  // their own inflated bytes add.
  big.declaredLength = 64u << 20;
  std::vector<RawEntry> entries;
  for (int i = 0; i < 9; ++i) entries.push_back({"f" + std::to_string(i) + ".bx", writeBx(sampleFont("A"), big)});
  EXPECT_EQ(stopOf(importOne("big.zip", rawZip(entries))), "Font archive expanded size limit");
}

TEST(FontPackImport, WarnsAboutUnreadableFiles) {
  testing::BxShape twoThreads;
  twoThreads.threads = 2;
  auto draft = importOne("pack.zip", rawZip({{"two.bx", writeBx(sampleFont("A"), twoThreads)},
                                             {"one.bx", writeBx(sampleFont("B"))},
                                             {"inner.zip", bytesOf("not a zip")}}));
  ASSERT_TRUE(draft) << draft.error().detail;
  EXPECT_EQ(draft->fonts.size(), 1u);
  // "inner.zip" comes first although it is last in the archive: nested archives are opened while
  // the items are collected, and BX files are parsed only afterwards.
  EXPECT_EQ(draft->warnings, (std::vector<std::string>{"inner.zip", "two.bx"}));
}

TEST(FontPackImport, LettersWithoutCharacterAreUnresolved) {
  std::vector<RawEntry> entries = letterEntries(sampleFont("AB"), "Block/10 mm/");
  // The stitches are those of an ordinary letter, so the file name alone decides: "swirl" is not
  // one character, and the glyph is kept under "?" and its path.
  entries.push_back({"Block/10 mm/swirl.dst", testing::machineFileOf(sampleFont("C").glyphs.at("C"))});
  auto draft = importOne("pack.zip", rawZip(entries));
  ASSERT_TRUE(draft) << draft.error().detail;
  ASSERT_EQ(draft->unresolved.size(), 1u);
  EXPECT_EQ(draft->unresolved[0].glyphKey, "?Block/10 mm/swirl.dst");
  EXPECT_EQ(draft->unresolved[0].file, "Block/10 mm/swirl.dst");
  // The index points into draft->fonts, where this glyph sits in the first font, beside A and B.
  EXPECT_EQ(draft->unresolved[0].fontIndex, 0u);
}

TEST(FontPackImport, BackupsRoundTrip) {
  StitchFont a = sampleFont("AB"), b = sampleFont("xy", 25);
  b.name = "Second";
  b.favorite = true;
  // The import compares stored identities with recomputed ones, so both fonts need theirs before
  // they are written.
  assignIdentity(a);
  assignIdentity(b);
  auto zip = writeFontBackup({a, b});
  ASSERT_TRUE(zip);
  auto draft = importOne("Sample-fonts.zip", *zip);
  ASSERT_TRUE(draft) << draft.error().detail;
  ASSERT_EQ(draft->fonts.size(), 2u);
  // Compares whole records because the identity leaves out the name and the favourite mark; equal
  // ids would not show that those survived.
  EXPECT_EQ(fontToJson(draft->fonts[0]), fontToJson(a));
  EXPECT_EQ(fontToJson(draft->fonts[1]), fontToJson(b));

  nlohmann::json doc = {{"kind", "tessa-line-font-library"}, {"version", 1}, {"fonts", {fontToJson(a)}}};
  // The advance counts towards the digest, but the stored id stays that of the unedited font,
  // which is the mismatch expected below.
  doc["fonts"][0]["glyphs"]["A"]["advanceMm"] = 9;
  const std::string edited = doc.dump();
  EXPECT_EQ(stopOf(importOne("b.zip", writeZip({{"tessa-line-font-library.json", bytesOf(edited)}}))),
            "Font backup identity mismatch");
  // The glyph is still edited here, yet the version is checked before any record, so the message
  // names the format and not the identity.
  doc["version"] = 2;
  EXPECT_EQ(stopOf(importOne("b.zip", writeZip({{"tessa-line-font-library.json", bytesOf(doc.dump())}}))),
            "Unsupported font backup");
  // The document still has version 2, but mixing is checked before the backup is parsed, so that
  // message comes first.
  EXPECT_EQ(stopOf(importOne("b.zip", writeZip({{"tessa-line-font-library.json", bytesOf(doc.dump())},
                                                {"A.bx", writeBx(sampleFont("A"))}}))),
            "Mixed font backup archive");
}

}  // namespace
}  // namespace engine::fonts
