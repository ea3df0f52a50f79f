#include "engine/stitch/satin/satin_clip.h"

#include <gtest/gtest.h>

namespace engine::stitch::satin {
namespace {

// A zigzag whose needle points land a hair outside the shape (a copy of the
// outline sewn and cut to the original) stays one run: it broke into a run
// per stitch, each needing a trim.
TEST(ClipSatinRuns, NeedlesJustOutsideKeepOneRun) {
  const geometry::RegionIndex square(geometry::Rings{{{0, 0}, {4, 0}, {4, 10}, {0, 10}}});
  Line zigzag;
  for (int i = 0; i <= 20; ++i) zigzag.push_back({i % 2 == 0 ? -0.01 : 4.01, 0.4 * i + 1});
  const std::vector<Line> clipped = clipSatinRuns({zigzag}, square, 8);
  ASSERT_EQ(clipped.size(), 1u);
  for (geometry::Point p : clipped[0]) EXPECT_TRUE(p.x >= 0 && p.x <= 4);
  // A run that leaves the shape for real is cut there.
  const Line out = {{1, 1}, {1, 5}, {8, 5}, {8, 6}, {3, 6}, {3, 9}};
  EXPECT_EQ(clipSatinRuns({out}, square, 8).size(), 2u);
}

}  // namespace
}  // namespace engine::stitch::satin
