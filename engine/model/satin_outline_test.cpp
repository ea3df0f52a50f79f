/*
 * Checks satinOutline, which turns a path and a satin's JSON params into rings of points, by
 * measuring those rings. Two helpers supply the input: a 10 mm line or square, and params whose
 * width profile has a stop at each end. The tests look at how far caps reach, at the points of one
 * ring, at the caller's say in automatic caps, and at which satins get no ring or no caps.
 */
#include "engine/model/satin_outline.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/geometry/flatten.h"

namespace engine::model {
namespace {

using json = nlohmann::json;

// A straight open line from (0, 0) to (10, 0).
Path straightLine(bool closedSquare = false) {
  if (closedSquare) {
    Subpath sub{{{{0, 0}}, {{10, 0}}, {{10, 10}}, {{0, 10}}}, true};
    return Path{{sub}};
  }
  return Path{{Subpath{{{{0, 0}}, {{10, 0}}}, false}}};
}

// With only two stops the width runs in a straight line from startWidth to endWidth, so 1 and 3
// give 2 mm halfway along.
json satin(double startWidth, double endWidth, const char* cap) {
  return {{"mode", "satin"},
          {"widthMm", 2},
          {"spacingMm", 0.3},
          {"cap", cap},
          {"widthProfile", {{{"position", 0}, {"widthMm", startWidth}}, {{"position", 1}, {"widthMm", endWidth}}}}};
}

using Extent = geometry::Bounds;
const auto extentOf = geometry::pointsBounds;

TEST(SatinOutline, CapsReachAsFarAsTheWidthChangeAtEachEndAllows) {
  struct Case {
    const char* name;
    json params;
    double minX, maxX;
  };
  // Widening from 1 to 3 mm over 10 mm: the half width changes by 0.1 per
  // millimetre, so the wide end's cap reaches 1.5·(√1.01 + 0.1) and the
  // narrow end's 0.5/(√1.01 + 0.1).
  const Case cases[] = {
      {"no caps", satin(2, 2, "none"), 0, 10},
      {"round caps of an even width", satin(2, 2, "both"), -1, 11},
      {"end cap only", satin(2, 2, "end"), 0, 11},
      {"a widening satin", satin(1, 3, "both"), -0.5 / (std::sqrt(1.01) + 0.1), 10 + 1.5 * (std::sqrt(1.01) + 0.1)},
      {"no cap where the width is below 0.05 mm", satin(0.04, 0.04, "both"), 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outlines = satinOutline(straightLine(), c.params);
    // Leaves the test when there is no ring, since the next line indexes the first one.
    ASSERT_EQ(outlines.size(), 1u);
    const Extent e = extentOf(outlines[0]);
    EXPECT_NEAR(e.minX, c.minX, 1e-9);
    EXPECT_NEAR(e.maxX, c.maxX, 1e-9);
  }
}

TEST(SatinOutline, AnEvenCapIsAHalfCircleAndTheRingRunsSideCapSideCap) {
  const auto outlines = satinOutline(straightLine(), satin(2, 2, "both"));
  ASSERT_EQ(outlines.size(), 1u);
  const auto& ring = outlines[0];
  // 101 samples per side, 2·12 + 1 points per cap, shared ends dropped.
  EXPECT_EQ(ring.size(), 101u + 24 + 100 + 23);
  EXPECT_EQ(ring.front().y, -1);
  for (const Point& p : ring) {
    // Points past an end must lie 1 mm from that end, which makes the cap a half circle. For the
    // others the constant 1 stands in, so the check below comes down to |y| not exceeding 1.
    const double fromEnd = p.x > 10  ? std::sqrt((p.x - 10) * (p.x - 10) + p.y * p.y)
                           : p.x < 0 ? std::sqrt(p.x * p.x + p.y * p.y)
                                     : 1;
    EXPECT_NEAR(std::max(fromEnd, std::fabs(p.y)), 1, 1e-9) << p.x << ", " << p.y;
  }
}

TEST(SatinOutline, AutoCapsAskTheCallerAtEachEnd) {
  std::vector<std::pair<Point, double>> asked;
  // Records each question and grants a cap only where x is above 5, so the ring stops at 0 on the
  // left and reaches 11 on the right.
  const auto outlines = satinOutline(straightLine(), satin(2, 2, "auto"), [&](Point end, double half) {
    asked.push_back({end, half});
    return end.x > 5;
  });
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_NEAR(extentOf(outlines[0]).minX, 0, 1e-9);
  EXPECT_NEAR(extentOf(outlines[0]).maxX, 11, 1e-9);
  ASSERT_EQ(asked.size(), 2u);
  // The start is asked before the end, and the second value is half the width: 2 / 2 = 1.
  EXPECT_EQ(asked[0], (std::pair<Point, double>{{0, 0}, 1}));
  EXPECT_EQ(asked[1], (std::pair<Point, double>{{10, 0}, 1}));
}

TEST(SatinOutline, ShapesOnlySatinsThatHaveAProfileForTheirPath) {
  json centerline = satin(2, 2, "both");
  centerline["pathRole"] = "centerline";
  json tilted = satin(2, 2, "both");
  tilted["tiltDeg"] = 30;
  json foam = satin(2, 2, "both");
  foam["foam"] = true;
  EXPECT_TRUE(satinOutline(straightLine(true), satin(2, 2, "both")).empty());  // a closed contour satin
  EXPECT_TRUE(satinOutline(straightLine(), foam).empty());
  // A closed centerline has no caps: its two side loops make one ring.
  const auto loop = satinOutline(straightLine(true), centerline);
  ASSERT_EQ(loop.size(), 1u);
  const Extent e = extentOf(loop[0]);
  // Half of the 2 mm width lies outside the 10 mm square, hence −1 to 11.
  EXPECT_NEAR(e.minX, -1, 1e-9);
  EXPECT_NEAR(e.maxX, 11, 1e-9);
  // A tilted satin has no caps either.
  EXPECT_NEAR(extentOf(satinOutline(straightLine(), tilted)[0]).maxX, 10, 1e-9);
}

}  // namespace
}  // namespace engine::model
