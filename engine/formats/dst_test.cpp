/*
 * Pins the DST output byte by byte and reads it back. Expected headers and records are spelled out
 * as text and hex, with plan positions in millimetres and file units of a tenth of that.
 * trimsAndChanges feeds the comparison with TAP as well as the reading test, so a change to its
 * stitches alters the golden bytes, the record count and the command letters together.
 */
#include "engine/formats/dst.h"

#include <gtest/gtest.h>

#include "engine/formats/format_test_util.h"
#include "engine/formats/machine_file.h"
#include "engine/formats/tap.h"

namespace engine::formats {
namespace {

using testing::hex;
using testing::planOf;

// The header fields fill 124 bytes before the 0x1A when no number outgrows its width; the file
// must be at least that long.
std::string headerOf(const Bytes& file) { return std::string(file.begin(), file.begin() + 124); }

TEST(Dst, WritesTheHeaderAndBalancedTernaryRecords) {
  const auto plan = planOf({{1.0, -2.0, Command::Stitch}, {-0.5, 1.0, Command::Stitch}, {-0.5, 1.0, Command::End}});
  const Result<Bytes> file = writeDst(plan, "Rose");
  ASSERT_TRUE(file);
  // Two stitches and the end record, three bytes each; the ST field counts only the two stitches.
  ASSERT_EQ(file->size(), 512u + 9);
  EXPECT_EQ(headerOf(*file),
            "LA:Rose            \rST:      2\rCO:  0\r+X:   10\r-X:    5\r+Y:   10\r-Y:   20\r"
            "AX:-    5\rAY:-   10\rMX:+    0\rMY:+    0\rPD:******\r");
  EXPECT_EQ((*file)[124], 0x1A);
  for (std::size_t i = 125; i < 512; ++i) ASSERT_EQ((*file)[i], 0x20) << i;
  // x = 9 + 1, y = 27 - 9 + 3 - 1; then x = -27 + 9 + 3, y = -27 - 3; then the end record.
  EXPECT_EQ(hex(*file, 512), "55 a0 03 04 59 03 00 00 f3");
}

// A trim as three shaking jumps, a long stitch as two jumps and a short
// stitch, colour change and stop as the same record, then the end record.
const char* const kTapGolden =
    "0a 05 03 82 41 83 82 82 83 82 41 83 05 09 87 04 09 87 05 09 07 00 00 c3 00 00 c3 00 00 f3";

// The move from 2 to 22 mm is 200 units, beyond the limit of 121, and is split into 67 + 66 + 67.
plan::StitchPlan trimsAndChanges() {
  return planOf({{2, 0, Command::Stitch},
                 {2, 0, Command::Trim},
                 {22, 0, Command::Stitch},
                 {22, 0, Command::ColorChange},
                 {22, 0, Command::Stop},
                 {22, 0, Command::End}},
                {{"a", "#ff0000", "Red", std::nullopt}, {"b", "#00ff00", "Green", std::nullopt}});
}

TEST(Dst, TapIsTheDstRecordStreamWithoutTheHeader) {
  const Result<Bytes> tap = writeTap(trimsAndChanges());
  const Result<Bytes> dst = writeDst(trimsAndChanges(), "x");
  ASSERT_TRUE(tap && dst);
  EXPECT_EQ(hex(*tap), kTapGolden);
  EXPECT_EQ(Bytes(dst->begin() + 512, dst->end()), *tap);
  // The label line takes the first 20 characters. Nine records are one stitch, three trim jumps,
  // two jumps with their stitch, and two colour-change records, of which CO counts only the real
  // colour change.
  EXPECT_EQ(headerOf(*dst).substr(20, 18), "ST:      9\rCO:  1\r");
}

// No position here is negative, so -X and -Y show the smallest values, 10 and 5. The starting
// point 0, 0 does not enter the extents.
TEST(Dst, ExtentsAreAbsoluteValuesOfTheExtremePositions) {
  const auto plan = planOf({{1, 0.5, Command::Jump}, {3, 2, Command::Stitch}, {2, 1, Command::Stitch}});
  const Result<Bytes> file = writeDst(plan, "");
  ASSERT_TRUE(file);
  EXPECT_EQ(headerOf(*file).substr(38, 36), "+X:   30\r-X:   10\r+Y:   20\r-Y:    5\r");
}

TEST(Dst, LabelTransliteratesAndCutsToSixteen) {
  // "Jörg" becomes "Joerg" and is cut to "Joe" at the sixteenth character.
  EXPECT_EQ(dstLabel("Grüße für Jörg"), "Gruesse fuer Joe");
  // The euro sign takes several bytes in UTF-8 but is one code point, so it yields a single "_".
  EXPECT_EQ(dstLabel("Ä\tÖ€"), "Ae_Oe_          ");
}

TEST(Dst, ReadsBackTrimsAsTrimsAndStopsAsColourChanges) {
  const Result<Bytes> file = writeDst(trimsAndChanges(), "x");
  ASSERT_TRUE(file);
  const Result<DstFile> read = readDst(*file);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->header.substr(0, 7), "LA:x   ");
  const Result<plan::StitchPlan> plan = readMachineFile("trims.DST", *file);
  ASSERT_TRUE(plan);
  // The three trim jumps come back as one "t", and the stop as a second "c".
  EXPECT_EQ(testing::commandLetters(*plan), "stjjscce");
  // Index 4 is the stitch that ends the split move, so the shaking jumps have left no offset
  // behind.
  EXPECT_DOUBLE_EQ(plan->stitches[4].x, 22);
  // Two colour changes separate three threads, though the plan that was written named two.
  EXPECT_EQ(plan->threadOrder.size(), 3u);
}

TEST(Dst, ReadsStreamsWithoutEndRecordAndRejectsShortFiles) {
  Bytes file(512, 0x20);
  for (std::uint8_t b : {0x55, 0xa0, 0x03, 0x04}) file.push_back(b);  // one record and a stray byte
  const Result<plan::StitchPlan> plan = readMachineFile("a.dst", file);
  ASSERT_TRUE(plan);
  // The stream has no end record and decodeDstRecords adds none, yet the plan read from it closes
  // with an End.
  EXPECT_EQ(testing::commandLetters(*plan), "se");
  EXPECT_DOUBLE_EQ(plan->stitches[0].y, -2.0);
  // One byte short of the header is already refused.
  const Result<DstFile> shortFile = readDst(Bytes(511, 0x20));
  ASSERT_FALSE(shortFile);
  EXPECT_EQ(shortFile.error().detail, "DST: file shorter than the 512-byte header");
}

}  // namespace
}  // namespace engine::formats
