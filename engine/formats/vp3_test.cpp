/*
 * Checks the VP3 writer byte by byte on a small plan, then looks for fragments in the output of a
 * second plan and provokes the text length error. The expected bytes are spelled out as hex text,
 * so a change in a nested block also shows up in the lengths around it.
 */
#include "engine/formats/vp3.h"

#include <gtest/gtest.h>

#include "engine/formats/format_test_util.h"

namespace engine::formats {
namespace {

using testing::hex;
using testing::planOf;

// Each character adds a leading space, so the result can be appended straight to other hex text.
// It only suits ASCII, since the high byte is fixed at 00.
std::string utf16Hex(std::string_view ascii) {
  std::string out;
  // Six characters and the terminator need seven bytes.
  char two[8];
  for (char c : ascii) {
    std::snprintf(two, sizeof two, " 00 %02x", static_cast<unsigned char>(c));
    out += two;
  }
  return out;
}

// Plan coordinates appear tenfold as file units: x = 2 becomes 20 (14 in hex). The move from 3 to
// 20 is 170 units, above 127, and so takes the long form.
TEST(Vp3, WritesNestedBlocksWithTheThreadRecord) {
  const auto plan = planOf({{2, 1, Command::Jump},
                            {2, 1, Command::Stitch},
                            {3, 1, Command::Stitch},
                            {3, 1, Command::Trim},
                            {20, 1, Command::Stitch},
                            {20, 1, Command::End}},
                           {{"b", "#102030", "Blue", plan::ThreadRef{"Mad", "R40", "1176"}}});
  const Result<Bytes> file = writeVp3(plan);
  ASSERT_TRUE(file);
  const std::string producer = "00 38" + utf16Hex("Produced by     Software Ltd");
  // The lengths nest: the stitch block's 19 bytes (13) lie within the colour block's 77 (4d),
  // those within the design's 205 (cd), and those within the outer 239 (ef).
  EXPECT_EQ(hex(*file), "25 76 73 6d 25 00 " + producer +
                            " 00 02 00 00 00 00 ef 00 00 "
                            "00 00 4e 20 ff ff fc 18 00 00 07 d0 ff ff fc 18 00 00 00 05 00 01 0c 00 01 "
                            // design block: centre, half sizes, size, scale and the producer
                            "00 03 00 00 00 00 cd 00 00 2a f8 ff ff fc 18 00 00 00 "
                            "ff ff dc d8 00 00 23 28 00 00 00 00 00 00 00 00 00 00 46 50 00 00 00 00 00 00 64 64 "
                            "00 00 10 00 00 00 00 00 00 00 00 00 00 00 10 00 78 78 50 50 01 00 " +
                            producer +
                            " 00 01 "
                            // colour block: start (0, 0) from the centre, thread, end from the start
                            "00 05 00 00 00 00 4d ff ff d5 08 00 00 03 e8 "
                            "01 00 10 20 30 00 00 00 05 28 00 04 31 31 37 36 "
                            "00 0b 52 34 30 20 c2 b7 20 42 6c 75 65 00 03 4d 61 64 "
                            "00 00 4e 20 ff ff fc 18 "
                            // stitch block: two short stitches, trim, one long stitch, end
                            "00 01 00 00 00 00 13 0a f6 00 14 0a 0a 00 80 03 80 01 00 aa 00 00 80 02 80 03 00");
}

// The stop repeats the red thread and the colour change moves on to the green one, so both
// descriptions must occur.
TEST(Vp3, BlocksStartAtColourChangesAndStops) {
  const auto plan =
      planOf({{1, 1, Command::Stitch}, {1, 1, Command::Stop}, {2, 1, Command::ColorChange}, {3, 1, Command::Stitch}},
             {{"a", "#ff0000", "", std::nullopt}, {"b", "#00ff00", "", std::nullopt}});
  const Result<Bytes> file = writeVp3(plan);
  ASSERT_TRUE(file);
  const std::string all = hex(*file);
  // Four entries, three colour blocks (the stop starts one).
  EXPECT_NE(all.find("00 00 00 04 00 03 0c 00 01"), std::string::npos);
  // Thread descriptions without a catalogue thread are the colour.
  EXPECT_NE(all.find("00 07 23 66 66 30 30 30 30"), std::string::npos);
  EXPECT_NE(all.find("00 07 23 30 30 66 66 30 30"), std::string::npos);
  // The ThreadRef is needed even with empty fields: without it the description would be the colour
  // text, and the long name would never be written.
  const auto tooLong =
      planOf({{1, 1, Command::Stitch}}, {{"a", "#ff0000", std::string(70000, 'x'), plan::ThreadRef{"", "", ""}}});
  const Result<Bytes> refused = writeVp3(tooLong);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().detail, "VP3 thread text too long");
}

}  // namespace
}  // namespace engine::formats
