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

// Points crowding a nearly straight stretch go where the shortcut stays
// inside with the clearance; bends, long shortcuts and the outline keep them.
TEST(ClipSatinRuns, CrowdedPointsOnStraightStretchesGo) {
  const geometry::RegionIndex square(geometry::Rings{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
  const auto crowded = [](double x, double bend) {
    Line run;
    for (int i = 0; i <= 20; ++i) run.push_back({x + (i % 2) * bend, 2 + 0.1 * i});
    return run;
  };
  struct Case {
    const char* name;
    Line run;
    double maxStitch, minPoint, clearance;
    std::size_t points;
  } cases[] = {
      {"straight, inside", crowded(5, 0), 8, 0.2, 0.3, 2},
      {"no minimum given", crowded(5, 0), 8, 0, 0, 21},
      {"wider than a straight stretch", crowded(5, 0.1), 8, 0.2, 0.3, 21},
      {"shortcut longer than the largest stitch", crowded(5, 0), 0.95, 0.2, 0.3, 4},
      {"shortcut too near the outline", crowded(0.2, 0), 8, 0.2, 0.3, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Line> clipped = clipSatinRuns({c.run}, square, c.maxStitch, c.minPoint, c.clearance);
    ASSERT_EQ(clipped.size(), 1u);
    EXPECT_EQ(clipped[0].size(), c.points);
    EXPECT_EQ(clipped[0].front(), c.run.front());
    EXPECT_EQ(clipped[0].back(), c.run.back());
  }
}

}  // namespace
}  // namespace engine::stitch::satin
