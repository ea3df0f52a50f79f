/*
 * Checks the crossing test on touching, overlapping, parallel and NaN segments, and the parameters
 * of one known crossing.
 */
#include "engine/geometry/segment_crossing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine::geometry {
namespace {

TEST(SegmentCrossing, OnlyProperCrossingsCount) {
  const struct {
    const char* name;
    Point a, b, c, d;
    bool crosses;
  } cases[] = {
      {"an X", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
      {"a T: one end on the other segment", {0, 0}, {2, 0}, {1, 0}, {1, 2}, false},
      {"shared end point", {0, 0}, {2, 0}, {2, 0}, {3, 1}, false},
      {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false},
      {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false},
      {"lines cross beyond the ends", {0, 0}, {1, 1}, {3, 0}, {2, 1}, false},
      {"NaN end", {0, 0}, {2, 2}, {0, 2}, {NAN, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(segmentsCross(c.a, c.b, c.c, c.d), c.crosses);
    // Swapping the segments swaps the two pairs of sides, which must not change the answer.
    EXPECT_EQ(segmentsCross(c.c, c.d, c.a, c.b), c.crosses);  // symmetric
  }
}

TEST(SegmentCrossing, ParametersMeetAtTheCrossingPoint) {
  const Point a{0, 0}, b{4, 0}, c{1, -1}, d{1, 3};
  const SegmentSides s = segmentSides(a, b, c, d);
  // The parameters mean something only for a proper crossing; parallel segments would divide by
  // zero.
  ASSERT_TRUE(s.properCrossing());
  // The segments meet at (1, 0): a and b have sides 4 and -12, so 4 / 16 = 0.25.
  EXPECT_DOUBLE_EQ(s.alongAb(), 0.25);
  EXPECT_DOUBLE_EQ(s.alongCd(), 0.25);
}

}  // namespace
}  // namespace engine::geometry
