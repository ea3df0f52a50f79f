#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/raster_outline.h"
#include "engine/geometry/ring.h"

namespace engine::geometry {
namespace {

// Rows 0.4 mm apart sewn back and forth over a w x h box at (x0, y0),
// 2 mm stitches: the needle points of a plain fill.
void zigzag(std::vector<Point>& out, double x0, double y0, double w, double h) {
  for (int row = 0; row * 0.4 <= h; row++) {
    const double y = y0 + row * 0.4;
    for (int k = 0; k * 2.0 <= w; k++) out.push_back({x0 + (row % 2 ? w - k * 2.0 : k * 2.0), y});
  }
}

double area(const Ring& r) { return std::abs(signedArea(r)); }

TEST(RasterOutline, ClosesAFillIntoOneRingAroundAllItsPoints) {
  std::vector<Point> points;
  zigzag(points, 0, 0, 20, 20);
  const Rings rings = rasterOutline(points);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_NEAR(area(rings[0]), 400, 40);
  for (const Point& p : {Point{10, 10}, Point{1, 1}, Point{19, 19}}) EXPECT_TRUE(pointInRing(p, rings[0]));
  EXPECT_FALSE(pointInRing({23, 10}, rings[0]));
}

TEST(RasterOutline, KeepsApartClustersAndHolesAndDropsSpecks) {
  std::vector<Point> points;
  // A frame of four strips around an 8 x 8 mm hole, a 10 x 10 mm block beside it.
  zigzag(points, 0, 0, 20, 6);
  zigzag(points, 0, 14, 20, 6);
  zigzag(points, 0, 6, 6, 8);
  zigzag(points, 14, 6, 6, 8);
  zigzag(points, 40, 0, 10, 10);
  const Rings rings = rasterOutline(points);
  ASSERT_EQ(rings.size(), 3u);
  EXPECT_GT(area(rings[0]), area(rings[1]));
  EXPECT_GT(area(rings[1]), area(rings[2]));
  EXPECT_TRUE(pointInRing({45, 5}, rings[1]));
  EXPECT_TRUE(pointInRing({10, 10}, rings[2]));  // the hole, traced as a ring of its own
  EXPECT_FALSE(pointInRings({10, 10}, rings));   // and left open
  EXPECT_TRUE(pointInRings({3, 10}, rings));
  // A ring smaller than the given least area is dropped: here the hole.
  EXPECT_EQ(rasterOutline(points, {.reach = 0.85, .minRingArea = 70}).size(), 2u);
}

TEST(RasterOutline, DegenerateAndHugeCloudsStayBounded) {
  EXPECT_TRUE(rasterOutline({}).empty());
  EXPECT_TRUE(rasterOutline({{0, 0}, {1, 1}}).empty());
  // Every point in one place: the closing is a dot below the least area.
  EXPECT_TRUE(rasterOutline({{2, 2}, {2, 2}, {2, 2}, {2, 2}}).empty());
  // 400 mm across at 0.4 mm spacing would need 2,500 cells a side; the grid
  // coarsens to 600 and still outlines the whole.
  std::vector<Point> points;
  zigzag(points, 0, 0, 400, 40);
  const Rings rings = rasterOutline(points);
  ASSERT_FALSE(rings.empty());
  EXPECT_NEAR(area(rings[0]), 400 * 40, 400 * 40 * 0.1);
}

}  // namespace
}  // namespace engine::geometry
