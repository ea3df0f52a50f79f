/*
 * Checks scaling, turning, re-spacing and spine detection on short stitch lists whose results can
 * be worked out by hand. The helpers st, xyOf and pass keep those lists brief and let positions be
 * compared apart from commands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/plan/stitch_blocks.h"

namespace engine::plan {
namespace {

using geometry::Point;

Stitch st(double x, double y, Command cmd = Command::Stitch) { return {x, y, cmd}; }

std::vector<Point> xyOf(const std::vector<Stitch>& stitches) {
  std::vector<Point> out;
  for (const Stitch& s : stitches) out.push_back({s.x, s.y});
  return out;
}

TEST(StitchBlocks, ScaleAndRotateAboutTheCentreKeepCommands) {
  const std::vector<Stitch> block{st(0, 0), st(4, 2, Command::Jump), st(2, 1, Command::Trim)};
  const auto scaled = scaleStitches(block, 2, 0.5, {2, 1});
  // The first point lies (-2, -1) from the centre; factors 2 and 0.5 make that (-4, -0.5), hence
  // (-2, 0.5).
  EXPECT_EQ(xyOf(scaled), (std::vector<Point>{{-2, 0.5}, {6, 1.5}, {2, 1}}));
  EXPECT_EQ(scaled[1].cmd, Command::Jump);
  const auto turned = rotateStitches(block, std::numbers::pi / 2, {2, 1});
  // The cosine of a rounded quarter turn is not exactly 0, so the turned points need a tolerance.
  EXPECT_NEAR(turned[0].x, 3, 1e-12);
  EXPECT_NEAR(turned[0].y, -1, 1e-12);
  EXPECT_EQ(turned[2].cmd, Command::Trim);
}

TEST(StitchBlocks, LongestStitchCountsOnlyConsecutiveStitches) {
  EXPECT_EQ(longestStitch({}), 0);
  EXPECT_EQ(longestStitch({st(0, 0), st(30, 0, Command::Jump), st(33, 4)}), 0);
  // The pairs measure 5 and 1; the trim breaks the longer distances after them.
  EXPECT_EQ(longestStitch({st(0, 0), st(3, 4), st(3, 5), st(20, 5, Command::Trim), st(40, 5)}), 5);
}

TEST(StitchBlocks, RespacingSplitsLongStitchesAndThinsIdleOnesPerRun) {
  const Respacing options{5, 0.6, 0.2};
  // A 12 mm stitch becomes three of 4 mm.
  EXPECT_EQ(xyOf(respaceStitches({st(0, 0), st(12, 0)}, options)),
            (std::vector<Point>{{0, 0}, {4, 0}, {8, 0}, {12, 0}}));
  // Short stitches on a straight line go; a short one that bends the line
  // stays; the jump stays in place and ends the first run.
  const std::vector<Stitch> block{st(0, 0), st(0.3, 0),   st(0.6, 0), st(0.9, 0), st(1.2, 0), st(5, 5, Command::Jump),
                                  st(5, 5), st(5.3, 5.5), st(5.6, 5)};
  const auto out = respaceStitches(block, options);
  // 0.3 and 0.9 lie under 0.6 from the last kept point and go. The point (5.3, 5.5) is also close,
  // about 0.58, but 0.5 off the line.
  EXPECT_EQ(xyOf(out), (std::vector<Point>{{0, 0}, {0.6, 0}, {1.2, 0}, {5, 5}, {5, 5}, {5.3, 5.5}, {5.6, 5}}));
  EXPECT_EQ(out[3].cmd, Command::Jump);
  EXPECT_EQ(out[4].cmd, Command::Stitch);
}

std::vector<Point> pass(double from, double to, double step) {
  std::vector<Point> out;
  const double dir = to > from ? step : -step;
  // The slack keeps the end point when repeated steps have gathered rounding error.
  for (double x = from; dir > 0 ? x <= to + 1e-9 : x >= to - 1e-9; x += dir) out.push_back({x, 0});
  return out;
}

TEST(StitchBlocks, SpineOfALineSewnBackAndForth) {
  std::vector<Point> triple = pass(0, 20, 2);
  for (auto part : {pass(18, 0, 2), pass(2, 20, 2)}) triple.insert(triple.end(), part.begin(), part.end());
  const auto spine = detectSpine(triple);
  ASSERT_TRUE(spine);
  EXPECT_EQ(spine->spine.size(), 11u);
  // The passes hold 11, 10 and 10 points, as turning points are not repeated.
  EXPECT_NEAR(spine->multiplier, 31.0 / 11, 1e-12);
  // A single pass has one point per spine point, under the required 2.4.
  EXPECT_FALSE(detectSpine(pass(0, 20, 2)));
  EXPECT_FALSE(detectSpine(pass(0, 8, 2)));  // 5 points
}

}  // namespace
}  // namespace engine::plan
