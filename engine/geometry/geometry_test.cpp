// Transforms, flattening, ring and polyline helpers, offsets and needle
// placement: the listed edge cases as tables.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/affine.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/offset.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"

namespace engine::geometry {
namespace {

model::Anchor corner(double x, double y) { return {{x, y}, std::nullopt, std::nullopt, false}; }

// Runs right, up, then left, which gives a positive signedArea; the clockwise case below writes
// its points out.
Ring square(double x, double y, double size) { return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}; }

TEST(Affine, ComposeInvertAndAngles) {
  // The determinant 1 * 0 - 0 * 0 is zero, as the matrix flattens the plane onto a line. The NaN
  // matrix below has to be refused as well, although NaN compares unequal to zero.
  auto singular = invertAffine({1, 0, 0, 0, 0, 0});
  ASSERT_FALSE(singular);
  EXPECT_EQ(singular.error().detail, "singular affine transform");
  EXPECT_FALSE(invertAffine({NAN, 0, 0, 1, 0, 0}));

  // The right-hand transform is applied first: the rotation takes (1, 0) to (0, 1), then the shift
  // gives (5, 1). Swapping the arguments would give (0, 6).
  const Affine m = composeAffine(translation(5, 0), rotation(90, {0, 0}));
  const Point q = applyAffine(m, {1, 0});
  EXPECT_NEAR(q.x, 5, 1e-12);
  EXPECT_NEAR(q.y, 1, 1e-12);
  auto inv = invertAffine(m);
  ASSERT_TRUE(inv);
  const Point back = applyAffine(*inv, q);
  EXPECT_NEAR(back.x, 1, 1e-12);
  EXPECT_NEAR(back.y, 0, 1e-12);
  EXPECT_NEAR(affineAngle(m, 0), 90, 1e-9);
  // A mirror in x turns direction 10 into 180 - 10 = 170, and -30 below is brought into one
  // positive turn as 330.
  EXPECT_NEAR(affineAngle({-1, 0, 0, 1, 0, 0}, 10), 170, 1e-9);
  EXPECT_NEAR(affineAngle(kIdentity, -30), 330, 1e-9);
  // rotatePoint takes radians where rotation takes degrees; the offset (1, 0) from the centre
  // becomes (0, 1).
  const Point r = rotatePoint({2, 1}, kPi / 2, {1, 1});
  EXPECT_NEAR(r.x, 1, 1e-12);
  EXPECT_NEAR(r.y, 2, 1e-12);
}

TEST(Flatten, StraightClosedAndCurvedSubpaths) {
  const model::Subpath straight{{corner(0, 0), corner(10, 5)}, false};
  EXPECT_EQ(flattenSubpath(straight), (std::vector<Point>{{0, 0}, {10, 5}}));

  // A closed square whose last anchor repeats the first: no repeated point.
  const model::Subpath closed{{corner(0, 0), corner(4, 0), corner(4, 4), corner(0, 4), corner(0, 0)}, true};
  const auto ring = flattenSubpath(closed);
  EXPECT_EQ(ring.size(), 4u);
  EXPECT_NE(ring.back(), ring.front());

  // Handles 8 above the ends give an arch 0.75 * 8 = 6 high. Its x never decreases, so a chord's x
  // range picks out the curve samples that belong to it in the loop below.
  model::Anchor a = corner(0, 0), b = corner(10, 0);
  a.hOut = Point{0, 8};
  b.hIn = Point{10, 8};
  const model::Subpath arch{{a, b}, false};
  const Cubic c = segmentCubic(a, b);
  for (double tol : {0.5, 0.1, 0.02}) {
    SCOPED_TRACE(tol);
    const auto pts = flattenSubpath(arch, tol);
    EXPECT_EQ(pts.front(), a.p);
    EXPECT_EQ(pts.back(), b.p);
    // Every point lies on the curve and every chord stays within tolerance of it.
    for (std::size_t i = 1; i < pts.size(); ++i) {
      for (double t = 0; t <= 1; t += 1.0 / 64) {
        const Point q = c.at(t);
        if (q.x < pts[i - 1].x || q.x > pts[i].x) continue;
        EXPECT_LE(distanceToSegment(q, pts[i - 1], pts[i]), tol * 1.01);
      }
    }
  }
  EXPECT_GT(flattenSubpath(arch, 0.02).size(), flattenSubpath(arch, 0.5).size());

  model::Path path{{arch, {{corner(3, 3)}, false}}};
  EXPECT_EQ(pathRings(path).size(), 1u);  // a one-point sub-path is left out
  const Bounds bounds = pathBounds(path);
  EXPECT_EQ(bounds.minX, 0);
  EXPECT_EQ(bounds.maxX, 10);
  EXPECT_NEAR(bounds.maxY, 6, 0.2);
  EXPECT_EQ(anchorBounds(path).maxY, 8);
  EXPECT_TRUE(pathBounds(model::Path{}).empty());
}

TEST(Flatten, PolylinesMergeNearDuplicates) {
  // (1e-7, 0) merges into the first point, and (0, 1e-7) goes as a repeat of it at the end, which
  // leaves three corners. The second sub-path shrinks to one point and is dropped.
  const model::Subpath sub{{corner(0, 0), corner(1e-7, 0), corner(5, 0), corner(5, 5), corner(0, 1e-7)}, true};
  const auto lines = pathPolylines(model::Path{{sub, {{corner(1, 1), corner(1, 1 + 1e-8)}, false}}}, 0.1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].closed);
  EXPECT_EQ(lines[0].points.size(), 3u);
}

TEST(Rings, AreaInsideHolesAndIslands) {
  const Rings rings = {square(0, 0, 10), square(2, 2, 2), square(20, 0, 5), square(6, 6, 2), square(6.5, 6.5, 1)};
  EXPECT_EQ(signedArea(rings[0]), 100);
  EXPECT_TRUE(pointInRing({5, 5}, rings[0]));
  EXPECT_FALSE(pointInRing({11, 5}, rings[0]));
  // Membership goes by the count of enclosing rings: (3, 3) is in two rings and so outside, (7, 7)
  // in three and so inside.
  EXPECT_FALSE(pointInRings({3, 3}, rings));
  EXPECT_TRUE(pointInRings({7, 7}, rings));  // inside the island in the second hole
  const auto holes = holeFlags(rings);
  EXPECT_EQ(holes, (std::vector<bool>{false, true, false, true, false}));
  const auto parts = islands(rings, holes);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].holes, (std::vector<std::size_t>{1, 3}));
  EXPECT_TRUE(parts[1].holes.empty());
}

TEST(OffsetRing, EdgeCases) {
  struct Case {
    const char* name;
    Ring ring;
    double d;
    bool expected;
    double area;
  };
  // A negative d moves the edge inwards whichever way the ring runs, and each side changes by
  // twice d: 10 - 8 = 2 gives area 4, 10 + 2 = 12 gives 144. An inset of 6 exceeds the half width
  // of 5, so no ring is left.
  const Case cases[] = {
      {"inset past the middle", square(0, 0, 10), -6, false, 0},
      {"inset to a 2 x 2 square", square(0, 0, 10), -4, true, 4},
      {"outset", square(0, 0, 10), 1, true, 144},
      {"clockwise ring keeps its orientation", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, -1, true, -64},
      {"tiny ring", square(0, 0, 0.01), 1, false, 0},
      {"duplicates removed", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, -1, true, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = offsetRing(c.ring, c.d);
    ASSERT_EQ(r.has_value(), c.expected);
    if (r) {
      EXPECT_NEAR(signedArea(*r), c.area, 1e-9);
    }
  }
  const auto inset = offsetRing(square(0, 0, 10), -4);
  EXPECT_NEAR(inset->front().x, 4, 1e-12);
  EXPECT_NEAR(inset->front().y, 4, 1e-12);
}

TEST(OffsetRings, HolesMoveTheOtherWayAndInsetsStayInside) {
  const Rings rings = {square(0, 0, 10), square(4, 4, 2)};
  // The outline grows to a side of 11 and the hole shrinks to 1; for the inset below they become 9
  // and 3.
  const auto grown = offsetRings(rings, {false, true}, 0.5);
  ASSERT_EQ(grown.size(), 2u);
  EXPECT_NEAR(std::fabs(signedArea(grown[0])), 121, 1e-9);
  EXPECT_NEAR(std::fabs(signedArea(grown[1])), 1, 1e-9);
  const auto inset = offsetRings(rings, {false, true}, -0.5);
  double area = 0;
  // The signed areas add up to 81 - 9 only when the hole runs against the outline, so this checks
  // orientation as well as size.
  for (const Ring& r : inset) area += signedArea(r);
  EXPECT_NEAR(area, 81 - 9, 1e-3);
  // The outline is lost: its hole goes with it.
  EXPECT_TRUE(offsetRings({square(0, 0, 2), square(0.5, 0.5, 1)}, {false, true}, -1.5).empty());
}

TEST(Polyline, SimplifyCleanTangentsCornersTriple) {
  const std::vector<Point> zig = {{0, 0}, {1, 0.05}, {2, 0}, {3, 2}, {4, 0}};
  // (1, 0.05) is 0.05 off the line from (0, 0) to (2, 0), within the tolerance of 0.1, while the
  // peak at (3, 2) stays.
  EXPECT_EQ(simplify(zig, 0.1), (std::vector<Point>{{0, 0}, {2, 0}, {3, 2}, {4, 0}}));
  EXPECT_EQ(simplifyRing({{0, 0}, {1, 0}, {1, 1}}, 5).size(), 3u);
  EXPECT_EQ(simplifyRing({{0, 0}, {5, 0.01}, {10, 0}, {10, 10}, {0, 10}}, 0.1).size(), 4u);

  // Two pairs lie closer than 0.05, at the start and near (5, 10), and each becomes one point: 7 -
  // 2 = 5. The ring after it would fall below three points and still comes back with three.
  const Ring noisy = {{0, 0}, {0.01, 0}, {10, 0}, {10, 10}, {5, 10.001}, {5.001, 10}, {0, 10}};
  EXPECT_EQ(cleanRing(noisy, 0.05).size(), 5u);
  EXPECT_EQ(cleanRing({{0, 0}, {0.01, 0}, {0.02, 0}}, 1).size(), 3u);

  const auto t = tangents({{0, 0}, {1, 0}, {1, 1}}, false);
  EXPECT_EQ(t[0], (Point{1, 0}));
  EXPECT_NEAR(t[1].x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(t[1].y, std::sqrt(0.5), 1e-12);
  // Coincident points have no direction, so the tangent falls back to the x axis.
  EXPECT_EQ(tangents({{2, 2}, {2, 2}}, false)[1], (Point{1, 0}));

  const auto c = corners(square(0, 0, 4), true, 45);
  ASSERT_EQ(c.size(), 4u);
  EXPECT_NEAR(c[0].turn, 90, 1e-9);
  // The turn at (1, 0) is only about 5.7 degrees, and the ends of this open line are not reported.
  EXPECT_EQ(corners({{0, 0}, {1, 0}, {2, 0.1}}, false, 45).size(), 0u);

  // Two segments run three times each make 6 steps, hence 7 points.
  EXPECT_EQ(tripleRun({{0, 0}, {1, 0}, {2, 0}}).size(), 7u);
  EXPECT_EQ(dropFlatPoints({{0, 0}, {5, 0}, {5.5, 0.01}, {10, 0}}, false).size(), 3u);
}

TEST(PolylineWalker, LengthPointsAndBlendedTangents) {
  const PolylineWalker w({{0, 0}, {10, 0}, {10, 10}}, false);
  EXPECT_EQ(w.length(), 20);
  const auto mid = w.at(5);
  EXPECT_EQ(mid.p, (Point{5, 0}));
  EXPECT_EQ(mid.tangent, (Point{1, 0}));  // a 90-degree joint keeps the segment's own direction
  EXPECT_EQ(w.at(99).p, (Point{10, 10}));
  const PolylineWalker soft({{0, 0}, {10, 0}, {20, 1}}, false);
  EXPECT_GT(soft.at(9.9).tangent.y, 0);  // a gentle joint blends the directions
  const PolylineWalker ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true);
  EXPECT_EQ(ring.length(), 16);
  // The closing side counts: 12 reaches (0, 4), and 2 more on the way back to the start gives (0,
  // 2).
  EXPECT_EQ(ring.at(14).p, (Point{0, 2}));
}

TEST(Resample, EqualPartsRoundingAndDegenerateInput) {
  struct Case {
    const char* name;
    std::vector<Point> line;
    double L;
    bool closed, roundUp;
    std::size_t count;
    double step;
  };
  // 10 / 3 rounds to 3 parts, or up to 4 parts of 2.5 with roundUp, and there is one point more
  // than parts. The closed square has 16 / 2 = 8 parts and repeats its start, giving 9 points. A
  // zero length or a zero step yields the first point alone.
  const Case cases[] = {
      {"10 mm at 3 mm", {{0, 0}, {10, 0}}, 3, false, false, 4, 10.0 / 3},
      {"10 mm at 3 mm rounded up", {{0, 0}, {10, 0}}, 3, false, true, 5, 2.5},
      {"shorter than one stitch", {{0, 0}, {1, 0}}, 3, false, false, 2, 1},
      {"closed square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 2, true, false, 9, 2},
      {"zero length", {{1, 1}, {1, 1}}, 2, false, false, 1, 0},
      {"no step", {{0, 0}, {5, 0}}, 0, false, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pts = resample(c.line, c.L, c.closed, c.roundUp);
    ASSERT_EQ(pts.size(), c.count);
    EXPECT_EQ(pts.front(), c.line.front());
    if (c.count > 1) {
      EXPECT_EQ(pts.back(), c.closed ? c.line.front() : c.line.back());
      for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_NEAR(distance(pts[i - 1], pts[i]), c.step, 1e-9);
    }
  }
}

TEST(StitchLine, EveryCornerGetsANeedlePoint) {
  // The corner at (4, 0) lies mid-stitch for a 3 mm step.
  const std::vector<Point> line = {{0, 0}, {4, 0}, {4, 5}};
  const auto plain = resample(line, 3);
  EXPECT_TRUE(std::none_of(plain.begin(), plain.end(), [](Point p) { return p == Point{4, 0}; }));
  for (double deviation : {double(INFINITY), 0.1}) {
    SCOPED_TRACE(deviation);
    const auto pts = stitchLine(line, {{4, 0}}, 3, false, deviation);
    EXPECT_TRUE(std::any_of(pts.begin(), pts.end(), [](Point p) { return p == Point{4, 0}; }));
    EXPECT_EQ(pts.front(), line.front());
    EXPECT_EQ(pts.back(), line.back());
    // Equal division rounds the count; curve-following placement never exceeds the step.
    const double longest = std::isfinite(deviation) ? 3 : 4;
    for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_LE(distance(pts[i - 1], pts[i]), longest + 1e-9);
  }
  const auto closed = stitchLine(square(0, 0, 4), {{4, 4}}, 3, true);
  EXPECT_EQ(closed.back(), (Point{0, 0}));
}

TEST(AdaptiveResample, FollowsCurvesWithinTheDeviation) {
  std::vector<Point> arc;
  for (int k = 0; k <= 90; ++k) {
    const double a = k * kPi / 90;
    arc.push_back({5 * std::cos(a), 5 * std::sin(a)});
  }
  // A chord of 2.5 on radius 5 leaves a gap of about 0.159 to the arc, so the deviation of 0.15 is
  // the tighter limit and allows chords of about 2.43.
  const auto pts = adaptiveResample(arc, 2.5, 0.15);
  ASSERT_GT(pts.size(), 6u);
  EXPECT_EQ(pts.front(), arc.front());
  EXPECT_EQ(pts.back(), arc.back());
  for (std::size_t i = 1; i < pts.size(); ++i) {
    EXPECT_LE(distance(pts[i - 1], pts[i]), 2.5 + 1e-9);
    // The arc is centred on the origin, so 5 minus the midpoint's distance is the gap between
    // chord and arc.
    const Point mid = lerp(pts[i - 1], pts[i], 0.5);
    EXPECT_LE(5 - length(mid), 0.15 + 1e-9);
  }
  // A long straight segment is divided evenly.
  const auto straight = adaptiveResample({{0, 0}, {10, 0}}, 3, 0.15);
  EXPECT_EQ(straight.size(), 5u);
  EXPECT_NEAR(straight[1].x, 2.5, 1e-12);
}

TEST(CornerAnchors, SharpTurnsWithRoomOnBothSides) {
  model::Anchor smooth = corner(10, 5);
  smooth.hIn = Point{10, 0};
  smooth.hOut = Point{10, 10};
  const model::Subpath sub{{corner(0, 0), corner(10, 0), corner(10, 0.2), smooth, corner(0, 10)}, false};
  // (10, 0) has a neighbour 0.2 mm away; the smooth anchor does not turn.
  EXPECT_EQ(cornerAnchors(sub), (std::vector<std::size_t>{}));
  const model::Subpath box{{corner(0, 0), corner(10, 0), corner(10, 10), corner(0, 10)}, true};
  EXPECT_EQ(cornerAnchors(box), (std::vector<std::size_t>{0, 1, 2, 3}));
  // A side of 10 is not a multiple of 3, so evenly spaced stitches would miss corners; each anchor
  // must still appear as an exactly equal point.
  const auto pts = stitchSubpath(box, 3, 0.1);
  for (const model::Anchor& a : box.anchors) {
    EXPECT_TRUE(std::any_of(pts.begin(), pts.end(), [&](Point p) { return p == a.p; }));
  }
}

}  // namespace
}  // namespace engine::geometry
