/*
 * Checks the triangulation and the alpha shape against properties that can be worked out by hand,
 * then the dominant direction of a zig-zag. Each test builds its own points by a fixed formula, so
 * the tests share no state, can run in any order, and fail the same way each time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/delaunay.h"
#include "engine/geometry/dominant_direction.h"
#include "engine/geometry/ring.h"

namespace engine::geometry {
namespace {

TEST(Delaunay, NoPointLiesInsideAKeptCircumcircle) {
  std::vector<Point> points;
  for (int i = 0; i < 300; ++i) points.push_back({std::fmod(i * 7.31, 23.0), std::fmod(i * 3.77, 17.0)});
  const auto triangles = delaunay(points);
  ASSERT_GT(triangles.size(), 300u);
  for (const Triangle& t : triangles) {
    const Point a = points[t[0]], b = points[t[1]], c = points[t[2]];
    const double d = 2 * cross(b - a, c - a);
    ASSERT_GT(std::abs(d), 1e-12);
    const Point ab = b - a, ac = c - a;
    // The circumcentre comes from offsets relative to a. The divisor d is four times the
    // triangle's signed area, so the check above also keeps this division away from zero.
    const Point centre{a.x + (ac.y * dot(ab, ab) - ab.y * dot(ac, ac)) / d,
                       a.y + (ab.x * dot(ac, ac) - ac.x * dot(ab, ab)) / d};
    const double r2 = distanceSquared(centre, a);
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i == t[0] || i == t[1] || i == t[2]) continue;
      ASSERT_GE(distanceSquared(points[i], centre), r2 * (1 - 1e-9)) << i;
    }
  }
  EXPECT_TRUE(delaunay({{0, 0}, {1, 1}}).empty());
}

TEST(AlphaShape, FollowsTheConcaveEdgeOfAnLShapedCloud) {
  std::vector<Point> points;
  for (int x = 0; x <= 10; ++x)
    for (int y = 0; y <= 10; ++y)
      if (x <= 5 || y <= 5) points.push_back({double(x), double(y)});
  const Rings rings = alphaShape(points, 1.0);
  ASSERT_EQ(rings.size(), 1u);
  // The 10 x 10 square without its 5 x 5 notch has area 75; the hull adds half the notch, 12.5,
  // which gives 87.5.
  EXPECT_NEAR(std::abs(signedArea(rings[0])), 75, 0.5);
  // A loose alpha closes the notch up to the convex hull.
  EXPECT_NEAR(std::abs(signedArea(alphaShape(points, 100)[0])), 87.5, 0.5);
  EXPECT_TRUE(alphaShape({{0, 0}, {0.001, 0}, {5, 5}}, 10).empty());  // two points once duplicates go
}

TEST(DominantDirection, FollowsTheRowsOfAZigZag) {
  std::vector<Point> rows;
  for (int i = 0; i < 50; ++i) {
    const double y = i * 0.4;
    rows.push_back({i % 2 ? 20.0 : 0.0, y});
    rows.push_back({i % 2 ? 0.0 : 20.0, y});
  }
  // The 49 links between rows add only 19.6 of length against 1000 along the rows.
  EXPECT_NEAR(dominantDirection(rows), 0, 1e-3);
  std::vector<Point> steep;
  for (Point p : rows) steep.push_back({p.y, p.x});
  EXPECT_NEAR(dominantDirection(steep), std::acos(0.0), 1e-3);
}

}  // namespace
}  // namespace engine::geometry
