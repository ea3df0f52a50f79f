// Regions back to paths, path booleans and the path operations on them;
// curve fitting and keys.
#include "engine/geometry/region_path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/fit_curve.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/keys.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/weighted_cache.h"

namespace engine::geometry {
namespace {

model::Anchor corner(double x, double y) { return {{x, y}, std::nullopt, std::nullopt, false}; }

// Starts at (x, y) and goes along the width first. Tests below rely on that first corner, since
// nesting is judged by a ring's first point.
model::Path rect(double x, double y, double w, double h) {
  return {{{{corner(x, y), corner(x + w, y), corner(x + w, y + h), corner(x, y + h)}, true}}};
}

model::Path circle(double cx, double cy, double r) {
  // The usual handle length for a quarter circle drawn as one cubic. With r = 5 it is about 2.76,
  // so the anchor (5, 0) gets its outgoing handle at (5, 2.76).
  const double k = 0.5522847498 * r;
  model::Subpath sub;
  sub.closed = true;
  const Point c[4] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}};
  const Point t[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    const Point p{cx + c[i].x, cy + c[i].y};
    sub.anchors.push_back({p, p - t[i] * k, p + t[i] * k, true});
  }
  return {{sub}};
}

std::size_t curvedSegments(const model::Path& path) {
  std::size_t n = 0;
  for (const auto& s : path.subpaths) {
    // Counts outgoing handles, so a segment curved just by its incoming handle would not show.
    for (const auto& a : s.anchors) n += a.hOut.has_value();
  }
  return n;
}

// Largest distance of the flattened path's points from the ring.
double deviationFrom(const model::Path& path, const Ring& ring) {
  // Measured one way, from the path to the ring: a stretch of the ring that the path leaves out
  // goes unnoticed.
  double worst = 0;
  for (const Ring& r : pathRings(path, 0.02)) {
    for (const Point& p : r) {
      double best = INFINITY;
      for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        best = std::min(best, distanceToSegment(p, ring[j], ring[i]));
      worst = std::max(worst, best);
    }
  }
  return worst;
}

TEST(FitCurve, FollowsPointsWithinToleranceAndKeepsCorners) {
  std::vector<Point> arc;
  for (int k = 0; k <= 60; ++k)
    arc.push_back({10 * std::cos(k * 3.14159265358979 / 60), 10 * std::sin(k * 3.14159265358979 / 60)});
  // The arc arrives at (-10, 0) heading straight down and leaves towards (0, -5), a turn of about
  // 63 degrees.
  arc.push_back({0, -5});  // a sharp corner, then a straight piece
  const model::Subpath s = fitCurve(arc, false, 0.05);
  ASSERT_GE(s.anchors.size(), 3u);
  EXPECT_EQ(s.anchors.front().p, arc.front());
  EXPECT_EQ(s.anchors.back().p, arc.back());
  // The 62 input points must shrink to a few cubics; an anchor per point would meet the tolerance
  // without fitting anything.
  EXPECT_LT(s.anchors.size(), 12u);
  const auto flat = flattenSubpath(s, 0.01);
  for (const Point& p : arc) {
    double best = INFINITY;
    for (std::size_t i = 1; i < flat.size(); ++i) best = std::min(best, distanceToSegment(p, flat[i - 1], flat[i]));
    EXPECT_LE(best, 0.05 + 0.01);  // the fit's tolerance plus the flattening's
  }
  const auto cornerAt = std::find_if(s.anchors.begin(), s.anchors.end(), [](const model::Anchor& a) {
    return distance(a.p, {-10, 0}) < 1e-9;
  });
  ASSERT_NE(cornerAt, s.anchors.end());
  EXPECT_FALSE(cornerAt->smooth);

  // A closed circle without corners splits at quarters and stays smooth.
  std::vector<Point> ring(arc.begin(), arc.end() - 1);
  // Goes on from 61 to 119 in the same 3 degree steps, so the ring has 120 points and does not
  // repeat its first.
  for (int k = 61; k < 120; ++k)
    ring.push_back({10 * std::cos(k * 3.14159265358979 / 60), 10 * std::sin(k * 3.14159265358979 / 60)});
  const model::Subpath c = fitCurve(ring, true, 0.05);
  EXPECT_TRUE(c.closed);
  EXPECT_TRUE(std::all_of(c.anchors.begin(), c.anchors.end(), [](const model::Anchor& a) { return a.smooth; }));
  EXPECT_EQ(fitCurve({{0, 0}, {1, 1}}, false).anchors.size(), 2u);
}

TEST(RegionToPath, StraightSmoothAndDroppedRings) {
  const Region region = regionFromRings({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{20, 0}, {20.1, 0}, {20.1, 0.1}}});
  const auto plain = regionToPath(region);
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->subpaths.size(), 1u);  // the 0.005 mm² triangle is dropped
  EXPECT_EQ(plain->subpaths[0].anchors.size(), 4u);
  EXPECT_FALSE(regionToPath(Region{}));
  const Region disc = pathRegion(circle(0, 0, 5), 0.05);
  RegionToPathOptions smoothly;
  smoothly.smooth = true;
  const auto smooth = regionToPath(disc, smoothly);
  ASSERT_TRUE(smooth);
  EXPECT_LT(smooth->subpaths[0].anchors.size(), disc[0].outline.size() / 4);
  // Cleaning at 0.05 and fitting at 0.1 add up to this bound.
  EXPECT_LT(deviationFrom(*smooth, disc[0].outline), 0.15);
}

TEST(PathBoolean, RestoresTheSourceCurves) {
  // The rectangle covers everything right of x = 0, so the left half of the circle remains.
  const model::Path a = circle(0, 0, 5), b = rect(0, -10, 10, 20);
  const auto half = pathBoolean(BooleanOp::Difference, {a, b});
  ASSERT_TRUE(half);
  ASSERT_EQ(half->subpaths.size(), 1u);
  // Half a circle: the arc between the ring's vertices comes back as pieces of
  // the circle's cubics, the cut along the square's edge as a straight edge.
  const auto& anchors = half->subpaths[0].anchors;
  EXPECT_GE(curvedSegments(*half), anchors.size() - 3);
  // Half of a circle of radius 5 is about 39.27.
  EXPECT_NEAR(regionArea(pathRegion(*half, 0.01)), 3.14159265 * 25 / 2, 0.12);
  const double polygonArea = regionArea(regionDifference(pathRegion(a), pathRegion(b)));
  // Chords cut inside the arc, so the polygon result is too small. Gaining more than 0.1 shows
  // that real curves came back, not just the polygon's corners.
  EXPECT_GT(regionArea(pathRegion(*half, 0.01)), polygonArea + 0.1);

  // The whole circle unioned with a far square gives the circle's own anchors back.
  const auto both = pathBoolean(BooleanOp::Union, {a, rect(20, 0, 2, 2)});
  ASSERT_TRUE(both);
  ASSERT_EQ(both->subpaths.size(), 2u);
  // Looked up by value, as the order of the two sub-paths is left open.
  EXPECT_TRUE(std::find(both->subpaths.begin(), both->subpaths.end(), a.subpaths[0]) != both->subpaths.end());

  // The squares share a strip of 5 by 10, so 100 + 100 - 50 = 150 for the union and 150 - 50 = 100
  // for the xor.
  const struct {
    BooleanOp op;
    double area;
  } ops[] = {
      {BooleanOp::Union, 150}, {BooleanOp::Intersect, 50}, {BooleanOp::Exclude, 100}, {BooleanOp::Difference, 50}};
  for (const auto& c : ops) {
    const auto r = pathBoolean(c.op, {rect(0, 0, 10, 10), rect(5, 0, 10, 10)});
    ASSERT_TRUE(r);
    EXPECT_NEAR(regionArea(pathRegion(*r)), c.area, 1e-3);
  }
  EXPECT_FALSE(pathBoolean(BooleanOp::Difference, {model::Path{}, rect(0, 0, 1, 1)}));
  const auto single = pathBoolean(BooleanOp::Union, {rect(0, 0, 1, 1), model::Path{}});
  ASSERT_TRUE(single);
  EXPECT_EQ(single->subpaths[0].anchors.size(), 4u);
  // Separate squares leave an empty region, which must come back as no path, not as a path without
  // sub-paths.
  EXPECT_FALSE(pathBoolean(BooleanOp::Intersect, {rect(0, 0, 1, 1), rect(5, 5, 1, 1)}));
}

// Intersecting a square with a two-point line gave back the square, so
// the caller replaced both with it and the line was lost.
TEST(PathBoolean, APathWithoutARingIsEmpty) {
  const model::Path square = rect(0, 0, 10, 10);
  const model::Path line{{{{corner(-2, 5), corner(12, 5)}, false}}};
  const struct {
    const char* name;
    BooleanOp op;
    std::vector<model::Path> paths;
    double area;  // 0: no result
  } cases[] = {
      {"square and line intersected", BooleanOp::Intersect, {square, line}, 0},
      {"line and square intersected", BooleanOp::Intersect, {line, square}, 0},
      {"square minus line", BooleanOp::Difference, {square, line}, 100},
      {"line minus square", BooleanOp::Difference, {line, square}, 0},
      {"square xor line", BooleanOp::Exclude, {square, line}, 100},
      {"square, line and square intersected", BooleanOp::Intersect, {square, line, rect(5, 0, 10, 10)}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = pathBoolean(c.op, c.paths);
    if (c.area == 0) {
      EXPECT_FALSE(r);
    } else {
      ASSERT_TRUE(r);
      EXPECT_NEAR(regionArea(pathRegion(*r)), c.area, 1e-3);
    }
  }
  // An open curve flattens to a ring closed by its chord, so it still intersects.
  model::Subpath arc{{corner(0, 10), corner(10, 10)}, false};
  // With both handles pulled down to y = 0, the curve sinks to y = 2.5 in the middle and encloses
  // an area of 60 with its chord.
  arc.anchors[0].hOut = Point{0, 0};
  arc.anchors[1].hIn = Point{10, 0};
  const auto cap = pathBoolean(BooleanOp::Intersect, {square, model::Path{{arc}}});
  ASSERT_TRUE(cap);
  EXPECT_GT(regionArea(pathRegion(*cap)), 10);
}

TEST(KnockoutPaths, LaterPathsCutEarlierOnes) {
  const model::Path base = rect(0, 0, 10, 10), top = rect(5, 0, 10, 10), apart = rect(30, 0, 2, 2);
  const auto out = knockoutPaths({base, apart, top, rect(0, 0, 20, 20)});
  ASSERT_EQ(out.size(), 4u);
  // The 20 by 20 square comes last and hides the base completely, so its slot stays empty.
  EXPECT_FALSE(out[0]);  // wholly under the last
  EXPECT_TRUE(out[1]);
  const auto two = knockoutPaths({base, apart, top});
  ASSERT_TRUE(two[0]);
  // Without the large square just the right half of the base is covered, from x = 5 on.
  EXPECT_NEAR(regionArea(pathRegion(*two[0])), 50, 1e-3);
  EXPECT_EQ(*two[1], apart);  // did not shrink: the same value
  EXPECT_EQ(*two[2], top);
}

TEST(PathOperations, RemoveHolesSplitIntoPartsAndSmooth) {
  model::Path holed = rect(0, 0, 10, 10);
  holed.subpaths.push_back(rect(2, 2, 2, 2).subpaths[0]);
  holed.subpaths.push_back(rect(20, 0, 0.5, 0.5).subpaths[0]);
  const auto cleaned = removeHoles(holed);
  // The 2 by 2 square goes because it starts inside the outline, the far one because its area of
  // 0.25 is below 0.3.
  EXPECT_EQ(cleaned.removed, 2u);
  EXPECT_EQ(cleaned.path.subpaths.size(), 1u);
  EXPECT_EQ(removeHoles(rect(0, 0, 1, 1)).removed, 0u);

  model::Path two = holed;
  // Replacing the tiny square by one of area 25 outside the outline gives the second outer ring
  // that a split needs.
  two.subpaths[2] = rect(20, 0, 5, 5).subpaths[0];
  const auto parts = splitIntoParts(two);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].subpaths.size(), 2u);  // the outline keeps its hole
  EXPECT_EQ(parts[1].subpaths.size(), 1u);
  model::Path crossing = rect(0, 0, 10, 10);
  // This square starts at (5, 5), inside the first, so it has depth 1. That leaves one outer ring,
  // and the path stays whole.
  crossing.subpaths.push_back(rect(5, 5, 10, 10).subpaths[0]);
  EXPECT_EQ(splitIntoParts(crossing).size(), 1u);

  const model::Path smooth = smoothOutline(circle(0, 0, 5), 0.1);
  ASSERT_EQ(smooth.subpaths.size(), 1u);
  // The points are simplified at 3 x 0.1 = 0.3 before the fit, so the bound has to be wider than
  // the tolerance of 0.1 passed in.
  EXPECT_LT(deviationFrom(smooth, flattenSubpath(circle(0, 0, 5).subpaths[0], 0.01)), 0.35);
}

TEST(ThinParts, TheCoveredPartAndTheRest) {
  auto parts = thinParts(rect(0, 0, 10, 10), {rect(0, 0, 5, 10)}, {1});
  ASSERT_TRUE(parts);
  ASSERT_TRUE(*parts);
  // Eroding by 1 takes that much off every side, so 5 by 10 shrinks to 3 by 8.
  EXPECT_NEAR(regionArea((*parts)->thin), 3 * 8, 0.1);
  EXPECT_NEAR(regionArea((*parts)->rest), 100 - 24, 0.1);
  auto none = thinParts(rect(0, 0, 10, 10), {rect(20, 0, 5, 5)}, {1});
  ASSERT_TRUE(none);
  // The call succeeds but holds no parts: the outer result tells of errors, the inner optional of
  // an overlap too small to matter.
  EXPECT_FALSE(*none);
}

TEST(Keys, ExactPathAndRingKeys) {
  model::Path p = rect(0, -0.0, 1.5, 2);
  p.subpaths[0].anchors[1].hIn = Point{0.1, 1e21};
  p.subpaths.push_back({{corner(3, 4)}, false});
  // The letter marks closed or open, a star stands for an absent handle, and the incoming handle
  // comes before the outgoing one. Negative zero keeps its sign, so it gives another key than
  // plain zero.
  EXPECT_EQ(pathKey(p), "c0,-0>*>*;1.5,-0>0.1,1e+21>*;1.5,2>*>*;0,2>*>*|o3,4>*>*");
  EXPECT_EQ(ringKey({{{0, 0}, {0.1, 0.2}}, {{1e-7, 3}}}), "0,0;0.1,0.2|1e-7,3");
}

TEST(WeightedCache, DropsOldestByCountAndWeight) {
  WeightedCache<int> cache(3, 100);
  cache.insert("a", 1, 10);
  cache.insert("b", 2, 10);
  cache.insert("c", 3, 10);
  // A lookup also renews the entry. Without this line a would be the oldest and would be dropped
  // in place of b.
  ASSERT_TRUE(cache.find("a"));  // a is now the newest
  cache.insert("d", 4, 10);
  EXPECT_FALSE(cache.find("b"));
  EXPECT_EQ(*cache.find("a"), 1);
  cache.insert("big", 5, 99);  // heavier than the limit: not stored
  EXPECT_FALSE(cache.find("big"));
  cache.insert("e", 6, 70);  // 2 + 70 pushes out the oldest until within 100 bytes
  EXPECT_LE(cache.bytes(), 100u);
  EXPECT_TRUE(cache.find("e"));
  // By now c is the oldest, as d came in later and a was looked up again, so it is the first to
  // go.
  EXPECT_FALSE(cache.find("c"));
}

TEST(WeightedCache, SharedCachesEmptyTogether) {
  static SharedWeightedCache<int> first, second;
  first.insert("a", 1, 1);
  second.insert("b", 2, 1);
  // Takes no cache as argument, yet must reach both of them.
  clearSharedCaches();
  EXPECT_EQ(first.size() + second.size(), 0u);
  first.insert("a", 1, 1);  // still in use afterwards
  EXPECT_TRUE(first.find("a"));
}

}  // namespace
}  // namespace engine::geometry
