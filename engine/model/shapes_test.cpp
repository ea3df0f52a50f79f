/*
 * Builds outlines with generateShapePath and compares anchor counts, single coordinates and bounds
 * with values worked out by hand. Most cases use the 10 by 10 box at the origin, so an expected x
 * of 5 is the centre line and 10 the right edge. Where two generated paths are compared whole,
 * they come from different parameters that must lead to the same outline. The tests share only
 * constants and one helper, so they can run in any order.
 */
#include "engine/model/shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace engine::model {
namespace {

using json = nlohmann::json;

const ShapeBox kBox{0, 0, 10, 10};

// Counts the first sub-path alone; a path without sub-paths gives 0, which is what the unknown
// shape's case expects.
std::size_t anchorCount(const Path& p) { return p.subpaths.empty() ? 0 : p.subpaths[0].anchors.size(); }

TEST(Shapes, ClampsParametersIntoTheirRanges) {
  struct Case {
    const char* name;
    const char* shape;
    json params;
    std::size_t anchors;
  };
  // A pie has its centre plus the ends of its arcs: one arc gives 1 + 2 = 3 anchors, three joined
  // arcs give 1 + 4 = 5. The heart's "notch" is a string, so it also covers the fallback to a
  // default.
  const Case cases[] = {
      {"a polygon of 2.4 points has 3 corners", "polygon", {{"points", 2.4}}, 3},
      {"a polygon of 30 points has 24", "polygon", {{"points", 30}}, 24},
      {"a star of 5 points has 10 corners", "star", json::object(), 10},
      {"a quarter pie is one arc", "pie", {{"sweep", 90}}, 3},
      {"the default pie is three arcs", "pie", json::object(), 5},
      {"a pie of 0 degrees is clamped to 1", "pie", {{"sweep", 0}}, 3},
      {"a flower has a tip and a valley per petal", "flower", {{"points", 4}}, 8},
      {"a heart", "heart", {{"notch", "deep"}}, 6},
      {"a cross", "cross", json::object(), 12},
      {"an arrow", "arrow", json::object(), 7},
      {"a speech bubble", "bubble", json::object(), 6},
      {"an unknown shape has no outline", "hexagram", json::object(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(anchorCount(generateShapePath(c.shape, kBox, c.params)), c.anchors);
  }
  const Path pie = generateShapePath("pie", kBox, {{"sweep", 90}});
  EXPECT_FALSE(pie.subpaths[0].anchors[0].hOut);  // the centre is a plain corner
  // Anchor 1 starts the arc and anchor 2 ends it; a quarter turn clockwise from the top arrives at
  // the right edge.
  EXPECT_NEAR(pie.subpaths[0].anchors[2].p.x, 10, 1e-12);
}

TEST(Shapes, RoundRectWithoutRadiusIsTheRect) {
  const Path rect = generateShapePath("rect", kBox, json::object());
  EXPECT_EQ(generateShapePath("roundRect", kBox, {{"radius", 0}}), rect);
  // In a box this small even the default radius must collapse to the plain rectangle, while kBox
  // below gets two anchors for each of its four corners.
  const ShapeBox tiny{0, 0, 0.01, 0.01};
  EXPECT_EQ(generateShapePath("roundRect", tiny, json::object()), generateShapePath("rect", tiny, json::object()));
  EXPECT_EQ(anchorCount(generateShapePath("roundRect", kBox, json::object())), 8u);
}

TEST(Shapes, TrapezoidAnglesStayAboveTheBoxMinimum) {
  // The two slants share 98% of the width, 4.9 each in a box 10 wide; atan2(10, 4.9) is about 63.9
  // degrees, rounded up to 64.
  EXPECT_EQ(trapezoidAngleRange(kBox).min, 64);  // ⌈atan2(10, 4.9)⌉
  // Both 1-degree requests are raised to 64, so each side leans in by about 4.88 and the first two
  // anchors end up about 0.25 apart.
  const Path t = generateShapePath("trapezoid", kBox, {{"leftAngle", 1}, {"rightAngle", 1}});
  EXPECT_NEAR(t.subpaths[0].anchors[0].p.x, 10 / std::tan(64 * M_PI / 180), 1e-12);
  EXPECT_NEAR(t.subpaths[0].anchors[1].p.x, 10 - 10 / std::tan(64 * M_PI / 180), 1e-12);
}

TEST(Shapes, AHalfMoonHasItsInnerEdgeOnTheCentreLine) {
  const Path moon = generateShapePath("moon", kBox, {{"phase", 0.5}});
  EXPECT_EQ(moon.subpaths[0].anchors[3].p.x, 5);
  EXPECT_FALSE(moon.subpaths[0].anchors[0].smooth);
}

TEST(Shapes, ADropIsSymmetricWithItsTipCentredAndBendsOnlyItsUpperPart) {
  const ShapeBox box{0, 0, 20, 30};
  const Path drop = generateShapePath("drop", box, json::object());
  const auto& anchors = drop.subpaths[0].anchors;
  for (const Anchor& a : anchors) {
    // Looks for a partner at 20 - x anywhere in the list, so the test does not depend on the order
    // of the anchors.
    const bool mirrored = std::any_of(anchors.begin(), anchors.end(), [&](const Anchor& b) {
      return std::fabs(b.p.x - (20 - a.p.x)) < 1e-9 && std::fabs(b.p.y - a.p.y) < 1e-9;
    });
    EXPECT_TRUE(mirrored) << a.p.x << ", " << a.p.y;
  }
  EXPECT_EQ(generateShapePath("drop", box, {{"bend", 0}}), drop);
  const Path bent = generateShapePath("drop", box, {{"bend", 1}});
  EXPECT_GT(anchorCount(bent), anchors.size());
  for (const Anchor& a : bent.subpaths[0].anchors) {
    EXPECT_GE(a.p.x, -1e-9);
    EXPECT_LE(a.p.x, 20 + 1e-9);
    if (a.p.y > 20 + 1e-9) {  // the bottom third does not move
      EXPECT_TRUE(std::any_of(anchors.begin(), anchors.end(), [&](const Anchor& b) { return b.p == a.p; }));
    }
  }
}

TEST(Shapes, ACloudHas64SmoothAnchorsSpanningItsBox) {
  const ShapeBox box{-3, 2, 40, 17};
  const Path cloud = generateShapePath("cloud", box, json::object());
  ASSERT_EQ(anchorCount(cloud), 64u);
  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (const Anchor& a : cloud.subpaths[0].anchors) {
    EXPECT_TRUE(a.smooth);
    // The handles are held to the box as well as the anchors: a Bézier curve stays within the hull
    // of its control points, so the outline between anchors cannot leave the box either.
    for (Point p : {a.p, *a.hIn, *a.hOut}) {
      EXPECT_GE(p.x, box.x);
      EXPECT_LE(p.x, box.x + box.w);
      EXPECT_GE(p.y, box.y);
      EXPECT_LE(p.y, box.y + box.h);
    }
    minX = std::min(minX, a.p.x), maxX = std::max(maxX, a.p.x), minY = std::min(minY, a.p.y),
    maxY = std::max(maxY, a.p.y);
  }
  // The box runs from -3 to -3 + 40 = 37 and from 2 to 2 + 17 = 19, and anchors must touch all
  // four sides.
  EXPECT_DOUBLE_EQ(minX, -3);
  EXPECT_DOUBLE_EQ(maxX, 37);
  EXPECT_DOUBLE_EQ(minY, 2);
  EXPECT_DOUBLE_EQ(maxY, 19);
}

}  // namespace
}  // namespace engine::model
