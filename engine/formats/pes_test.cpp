#include "engine/formats/pes.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/formats/format_test_util.h"
#include "engine/formats/machine_file.h"

namespace engine::formats {
namespace {

using testing::hex;
using testing::planOf;

// A long sewn x of 63 (long form), -63 (short form), then a trim before a
// jump (one long-form jump flagged trim) and a last stitch.
plan::StitchPlan roseLeaf() {
  return planOf({{1.0, 2.0, Command::Stitch},
                 {7.3, 2.0, Command::Stitch},
                 {1.0, 2.0, Command::Stitch},
                 {1.0, 2.0, Command::Trim},
                 {3.0, 5.0, Command::Jump},
                 {3.5, 5.0, Command::Stitch},
                 {3.5, 5.0, Command::End}},
                {{"r", "#ff0000", "Red", plan::ThreadRef{"Brand", "S", "7"}}});
}

TEST(Pes, WritesHeaderObjectPecSectionAndTrailer) {
  const Result<Bytes> file = writePes(roseLeaf(), "Rose");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->size(), 1571u);
  // Magic, PEC offset 292, the header with the one thread and one object.
  EXPECT_EQ(
      hex(*file, 0, 118),
      "23 50 45 53 30 30 36 30 24 01 00 00 01 00 30 32 04 52 6f 73 65 00 00 00 00 "
      "00 00 00 00 64 00 64 00 00 00 c8 00 c8 00 64 00 64 00 64 00 07 00 13 00 01 00 01 00 00 00 64 00 01 00 00 00 "
      "00 00 00 80 3f 00 00 00 00 00 00 00 00 00 00 80 3f 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
      "01 00 01 37 ff 00 00 00 0a 00 00 00 03 52 65 64 05 42 72 61 6e 64 01 53 01 00");
  // CEmbOne with the 63 x 30 extent, then four segments: the jump from the
  // origin, the three sewn stitches, the trimmed jump and the last stitch.
  EXPECT_EQ(hex(*file, 118, 174),
            "ff ff 00 00 07 00 43 45 6d 62 4f 6e 65 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 80 3f 00 00 00 00 00 00 00 00 00 00 80 3f 00 20 72 44 00 c0 7d 44 "
            "01 00 00 00 00 00 3f 00 1e 00 00 00 00 00 00 00 00 00 "
            "04 00 ff ff 00 00 07 00 43 53 65 77 53 65 67 "
            "01 00 00 00 02 00 00 00 e2 ff f6 ff ce ff 03 80 "
            "00 00 00 00 03 00 00 00 e2 ff 3f 00 e2 ff 00 00 e2 ff 03 80 "
            "01 00 00 00 02 00 00 00 e2 ff 14 00 00 00 03 80 "
            "00 00 00 00 01 00 19 00 00 00 "
            "01 00 00 00 00 00 "  // one colour run
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  const std::size_t pec = 292;
  EXPECT_EQ(std::string(file->begin() + pec, file->begin() + pec + 20), "LA:Rose            \r");
  EXPECT_EQ(hex(*file, pec + 32, 4), "ff 00 06 26");
  EXPECT_EQ(hex(*file, pec + 48, 3), "00 05 20");  // one block, PEC colour 5, spaces
  EXPECT_EQ((*file)[pec + 511], 0x20);
  // Stitch part: length 34, extent 63 x 30, the jump by (-10, -20) to the
  // origin, then 0a 14 | 80 3f 00 | 41 00 | a0 14 a0 1e | 05 00 | ff.
  EXPECT_EQ(hex(*file, pec + 512, 34),
            "00 00 22 00 00 31 ff f0 3f 00 1e 00 e0 01 b0 01 9f f6 9f ec "
            "0a 14 80 3f 00 41 00 a0 14 a0 1e 05 00 ff");
  // Trailer: block count - 1, the index, spaces to 128, 144 zeros, blue green red, 0.
  const std::size_t trailer = pec + 546 + 2 * 228;
  EXPECT_EQ(hex(*file, trailer, 3), "00 05 20");
  EXPECT_EQ((*file)[trailer + 127], 0x20);
  EXPECT_EQ(hex(*file, trailer + 128 + 144), "00 00 ff 00 00");
}

TEST(Pes, ThumbnailsStartFromTheFrame) {
  const Result<Bytes> file = writePes(planOf({}), "e");
  ASSERT_TRUE(file);
  const std::size_t pec = 12 + 0;
  const std::size_t offset = (*file)[8] | ((*file)[9] << 8);
  ASSERT_GT(offset, pec);
  const std::size_t thumb = offset + 512 + 16 + 4 + 1;  // an empty stream is one 0xFF
  EXPECT_EQ(hex(*file, thumb, 12), "00 00 00 00 00 00 f0 ff ff ff ff 0f");
  EXPECT_EQ(hex(*file, thumb + 4 * 6, 6), "02 00 00 00 00 40");
  EXPECT_EQ(hex(*file, thumb + 36 * 6, 12), "f0 ff ff ff ff 0f 00 00 00 00 00 00");
  // One stitch lights the centre pixel (24, 19) of the whole-design picture.
  const Result<Bytes> dot = writePes(planOf({{5, 5, Command::Stitch}}), "d");
  ASSERT_TRUE(dot);
  const std::size_t dotThumb = (*dot)[8] + ((*dot)[9] << 8) + 512 + 16 + 4 + 2 + 1;
  EXPECT_EQ((*dot)[dotThumb + 19 * 6 + 3], 0x01);
}

TEST(Pes, ReadsBackShiftedToTheExtentWithTrimThenJump) {
  const Result<Bytes> file = writePes(roseLeaf(), "Rose");
  ASSERT_TRUE(file);
  const Result<plan::StitchPlan> plan = readMachineFile("rose.pes", *file);
  ASSERT_TRUE(plan);
  EXPECT_EQ(testing::commandLetters(*plan), "jssstjse");
  EXPECT_DOUBLE_EQ(plan->stitches[0].x, -1.0);
  EXPECT_DOUBLE_EQ(plan->stitches[0].y, -2.0);
  EXPECT_DOUBLE_EQ(plan->stitches[2].x, 6.3);
  EXPECT_DOUBLE_EQ(plan->stitches[6].x, 2.5);
  ASSERT_EQ(plan->threadOrder.size(), 1u);
  EXPECT_EQ(plan->threadOrder[0].id, "file-0");
  EXPECT_EQ(plan->threadOrder[0].name, "Red");
  EXPECT_EQ(plan->threadOrder[0].thread->manufacturer, "Brand");
}

TEST(Pes, SameThreadBlocksShareOneSlotAndTheLaterIndex) {
  const plan::Thread a{"a", "#00ff00", "A", std::nullopt};
  const auto plan = planOf({{1, 1, Command::Stitch}, {1, 1, Command::Stop}, {2, 1, Command::Stitch}}, {a});
  const Result<PecStitches> stitches = encodePecStitches(plan);
  ASSERT_TRUE(stitches);
  ASSERT_EQ(stitches->blocks.size(), 2u);
  const std::vector<std::uint8_t> slots = choosePecIndexes(stitches->blocks);
  EXPECT_EQ(slots[0], slots[1]);
  const Result<Bytes> file = writePes(plan, "x");
  ASSERT_TRUE(file);
  // Two sewn segments, separated by the colour change; both carry colour index 1.
  const std::string all = hex(*file);
  EXPECT_NE(all.find("43 53 65 77 53 65 67 01 00 01 00 02 00"), std::string::npos);  // the jump from the origin
  EXPECT_NE(all.find("03 80 00 00 01 00 01 00 00 00 00 00 03 80 00 00 01 00 01 00 0a 00 00 00"), std::string::npos);
  const Result<plan::StitchPlan> read = readMachineFile("x.pes", *file);
  ASSERT_TRUE(read);
  EXPECT_EQ(testing::commandLetters(*read), "jscse");
  EXPECT_EQ(read->threadOrder.size(), 2u);
}

// Blocks picked their slot by the palette's colours, so two close
// colours (#ff0000, #fe0000) both showed as PEC colour 5.
TEST(Pes, ChoosesPaletteIndexesByTheColoursAssignedToSlots) {
  auto blocksOf = [](const std::vector<Rgb>& colors) {
    std::vector<PecBlock> blocks;
    for (const Rgb& c : colors) blocks.push_back({c, std::nullopt, {}});
    return blocks;
  };
  struct Case {
    const char* name;
    std::vector<Rgb> colors;
    std::vector<std::uint8_t> indexes;
  };
  const Case cases[] = {
      {"near colours take distinct slots", {{255, 0, 0}, {254, 0, 0}}, {5, 28}},
      {"equal colours share one slot", {{255, 0, 0}, {0, 255, 0}, {255, 0, 0}}, {5, 14, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choosePecIndexes(blocksOf(c.colors)), c.indexes);
  }
  // 64 greys take the 64 slots; a 65th colour and a repeat take the slot of
  // the nearest assigned grey, not of the nearest palette colour.
  std::vector<Rgb> greys;
  for (int i = 0; i < 64; ++i) {
    const auto v = static_cast<std::uint8_t>(4 * i);
    greys.push_back({v, v, v});
  }
  greys.push_back({253, 253, 253});
  greys.push_back({1, 1, 1});
  const std::vector<std::uint8_t> indexes = choosePecIndexes(blocksOf(greys));
  ASSERT_EQ(indexes.size(), 66u);
  EXPECT_EQ(std::set<std::uint8_t>(indexes.begin(), indexes.begin() + 64).size(), 64u);
  EXPECT_EQ(indexes[64], indexes[63]);
  EXPECT_EQ(indexes[65], indexes[0]);
}

TEST(Pes, RefusesMoreThan256Blocks) {
  plan::StitchPlan plan = planOf({{1, 1, Command::Stitch}});
  for (int i = 0; i < 256; ++i) plan.stitches.push_back({1, 1, Command::Stop});
  const Result<Bytes> file = writePes(plan, "x");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().detail, "PES supports at most 256 colour blocks, including machine stops.");
  plan.stitches.pop_back();
  EXPECT_TRUE(writePes(plan, "x"));
}

TEST(Pes, ACutHeaderFallsBackToPaletteColours) {
  Result<Bytes> file = writePes(roseLeaf(), "Rose");
  ASSERT_TRUE(file);
  (*file)[92] = 0x2C;  // the thread count becomes 300
  (*file)[93] = 0x01;
  const Result<plan::StitchPlan> plan = readMachineFile("rose.pes", *file);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->threadOrder[0].hex, "#ed171f");
  EXPECT_EQ(plan->threadOrder[0].name, "Faden 1");
  EXPECT_FALSE(plan->threadOrder[0].thread);
}

}  // namespace
}  // namespace engine::formats
