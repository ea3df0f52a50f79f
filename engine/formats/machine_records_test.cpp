/*
 * Pins down the record layer with small plans and record lists whose results can be worked out by
 * hand. It goes from rounding through splitting, absolute positions and trim recognition to
 * rebuilding a plan. Records are compared whole, so a change in piece order, command or rounding
 * shows up at once.
 */
#include "engine/formats/machine_records.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/formats/format_test_util.h"

namespace engine::formats {
namespace {

using testing::planOf;

// Halves go up on both sides of zero, so -0.25 mm is -2.5 units and gives -2, while 0.25 mm gives
// 3. NaN falls to 0, and a huge value stops at 2^29 before the cast.
TEST(MachineRecords, RoundsHalvesUpToMachineUnits) {
  EXPECT_EQ(toMachineUnits(-0.25), -2);
  EXPECT_EQ(toMachineUnits(0.25), 3);
  EXPECT_EQ(toMachineUnits(1.04), 10);
  EXPECT_EQ(toMachineUnits(-1.05), -10);
  EXPECT_EQ(toMachineUnits(std::nan("")), 0);
  EXPECT_EQ(toMachineUnits(1e300), 536870912);
}

TEST(MachineRecords, SplitsLongStitchesIntoJumpsAndOneShortStitch) {
  // 20 mm sewn: the 9 mm limit gives three pieces of 6.67 mm.
  const auto stitch = splitMoves(planOf({{20, 0, Command::Stitch}, {20, 0, Command::End}}), {121, 121});
  // The pieces end at 67, 133 and 200, the rounded thirds of 200 units, hence the 66 in the
  // middle. Only the last piece sews, so the needle goes down once.
  const std::vector<MachineRecord> expected = {
      {Command::Jump, 67, 0}, {Command::Jump, 66, 0}, {Command::Stitch, 67, 0}, {Command::End, 0, 0}};
  EXPECT_EQ(stitch, expected);
  // 20 mm jump: only the per-axis limit applies.
  const auto jump = splitMoves(planOf({{20, 0, Command::Jump}}), {121, 121});
  // 200 units at 121 per axis need two pieces, and the 9 mm limit doesn't add a third because
  // nothing is sewn.
  EXPECT_EQ(jump, (std::vector<MachineRecord>{{Command::Jump, 100, 0}, {Command::Jump, 100, 0}}));
  // Diagonal and negative moves end exactly on the target; trims stay in place.
  const auto diag = splitMoves(planOf({{-30, 12.5, Command::Jump}, {-30, 12.5, Command::Trim}}), {127, 127});
  std::int64_t x = 0, y = 0;
  // The x move of -300 units needs three pieces at 127 each, and y follows in the same three
  // although 125 would fit in one. With the trim that makes the four records checked below.
  for (const auto& r : diag) {
    EXPECT_LE(std::abs(r.dx), 127);
    EXPECT_LE(std::abs(r.dy), 127);
    x += r.dx;
    y += r.dy;
  }
  EXPECT_EQ(x, -300);
  EXPECT_EQ(y, 125);
  EXPECT_EQ(diag.size(), 4u);
  EXPECT_EQ(diag.back(), (MachineRecord{Command::Trim, 0, 0}));
}

TEST(MachineRecords, AbsolutePositionsRepeatTheLastMove) {
  const auto p = absolutePositions(
      planOf({{0, 0, Command::Trim}, {1, 2, Command::Stitch}, {9, 9, Command::ColorChange}, {3, -4, Command::Jump}}));
  // The trim comes before any move and so sits at (0, 0). The colour change names (9, 9), but its
  // own coordinates are ignored and it repeats (10, 20).
  EXPECT_EQ(p, (std::vector<UnitPoint>{{0, 0}, {10, 20}, {10, 20}, {30, -40}}));
}

TEST(MachineRecords, CollapsesTrimJumpTriplesByFlavour) {
  // Four zero jumps, one more than a trim takes, show that matching starts at the front and leaves
  // the extra one as a jump.
  const std::vector<MachineRecord> zeros = {{Command::Stitch, 1, 1},
                                            {Command::Jump, 0, 0},
                                            {Command::Jump, 0, 0},
                                            {Command::Jump, 0, 0},
                                            {Command::Jump, 0, 0}};
  const std::vector<MachineRecord> shake = {{Command::Jump, 2, 2}, {Command::Jump, -4, -4}, {Command::Jump, 2, 2}};
  const std::vector<MachineRecord> trimmedZeros = {
      {Command::Stitch, 1, 1}, {Command::Trim, 0, 0}, {Command::Jump, 0, 0}};
  // The records are taken by value because collapseTrimJumps changes its list in place; the shared
  // inputs stay intact for the next check.
  auto collapsed = [](std::vector<MachineRecord> records, TrimFlavour flavour) {
    collapseTrimJumps(records, flavour);
    return records;
  };
  EXPECT_EQ(collapsed(zeros, TrimFlavour::Jef), trimmedZeros);
  EXPECT_EQ(collapsed(zeros, TrimFlavour::Dst), trimmedZeros);
  EXPECT_EQ(collapsed(shake, TrimFlavour::Dst), (std::vector<MachineRecord>{{Command::Trim, 0, 0}}));
  // For JEF the same three moves are ordinary jumps and must survive unchanged.
  EXPECT_EQ(collapsed(shake, TrimFlavour::Jef), shake);
}

TEST(MachineRecords, RecordsToPlanAddsEndStatisticsAndThreads) {
  // The moves add up to positions (1, 0), (1, 3), (3, 3), then the trim and the colour change at
  // the same place, and last (2.5, -2).
  const std::vector<MachineRecord> records = {{Command::Stitch, 10, 0},     {Command::Stitch, 0, 30},
                                              {Command::Jump, 20, 0},       {Command::Trim, 0, 0},
                                              {Command::ColorChange, 0, 0}, {Command::Stitch, -5, -50}};
  const std::vector<plan::Thread> threads = {{"x", "#123456", "Red", plan::ThreadRef{"M", "S", "7"}}};
  const plan::StitchPlan p = recordsToPlan(records, threads, 600);
  EXPECT_EQ(testing::commandLetters(p), "ssjtcse");
  // The added end entry takes the last position reached, not the origin.
  EXPECT_DOUBLE_EQ(p.stitches.back().x, 2.5);
  EXPECT_DOUBLE_EQ(p.stitches.back().y, -2.0);
  EXPECT_EQ(p.stats.stitchCount, 3);
  EXPECT_EQ(p.stats.jumpCount, 1);
  EXPECT_EQ(p.stats.trimCount, 1);
  EXPECT_EQ(p.stats.colorChanges, 1);
  // The smallest x is 1, not 0, because the origin isn't a stitch. The jump to x = 3 doesn't count
  // either, so the largest is 2.5.
  EXPECT_EQ(p.stats.minX, 1);
  EXPECT_EQ(p.stats.maxX, 2.5);
  EXPECT_EQ(p.stats.minY, -2);
  EXPECT_EQ(p.stats.maxY, 3);
  EXPECT_DOUBLE_EQ(p.stats.threadMm, 3 * 1.25 * 1.15);  // only the stitch after a stitch counts
  EXPECT_DOUBLE_EQ(p.stats.estMinutes, 3.0 / 600);
  ASSERT_EQ(p.threadOrder.size(), 2u);
  // The given id "x" is replaced by the block's place in the file, while the thread reference is
  // kept.
  EXPECT_EQ(p.threadOrder[0].id, "file-0");
  EXPECT_EQ(p.threadOrder[0].thread->code, "7");
  // One colour change makes two blocks but only one thread was given, so the second block gets the
  // default for index 1.
  EXPECT_EQ(p.threadOrder[1].id, "view-1");
  EXPECT_EQ(p.threadOrder[1].hex, "#e14b3b");
  EXPECT_EQ(p.threadOrder[1].name, "Faden 2");
}

TEST(MachineRecords, RecordsToPlanStopsAtEndAndKeepsEmptyPlansEmpty) {
  // The stitch after the end record must not reach the plan.
  const std::vector<MachineRecord> records = {{Command::Stitch, 10, 0}, {Command::End, 0, 0}, {Command::Stitch, 10, 0}};
  EXPECT_EQ(testing::commandLetters(recordsToPlan(records, {})), "se");
  const plan::StitchPlan empty = recordsToPlan({}, {});
  EXPECT_TRUE(empty.stitches.empty());
  EXPECT_EQ(empty.stats.stitchCount, 0);
  // An empty plan gets no end entry, yet it still has one colour block and therefore one default
  // thread.
  ASSERT_EQ(empty.threadOrder.size(), 1u);
  EXPECT_EQ(empty.threadOrder[0].id, "view-0");
  EXPECT_EQ(empty.threadOrder[0].hex, "#2f6df0");
  EXPECT_EQ(empty.threadOrder[0].name, "Faden 1");
}

}  // namespace
}  // namespace engine::formats
