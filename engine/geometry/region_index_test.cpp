// The region index and the path distance search against brute force on
// random input.
#include "engine/geometry/region_index.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/geometry/box_tree.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/path_distance.h"
#include "engine/geometry/ring.h"

namespace engine::geometry {
namespace {

// Steps the angle evenly round a centre and draws a new radius of 1 to 8 each time, so a single
// ring cannot cross itself. Different rings may well overlap, which is what puts the even-odd rule
// to work.
Rings randomRings(std::mt19937& rng, int count, int points) {
  std::uniform_real_distribution<double> u(-20, 20), r(1, 8);
  Rings rings;
  for (int k = 0; k < count; ++k) {
    const Point c{u(rng), u(rng)};
    Ring ring;
    for (int i = 0; i < points; ++i) {
      const double a = 6.283185307179586 * i / points;
      const double rr = r(rng);
      ring.push_back({c.x + rr * std::cos(a), c.y + rr * std::sin(a)});
    }
    rings.push_back(ring);
  }
  return rings;
}

// With j starting at the last point, the closing edge is measured first and no edge is missed. No
// rings give infinity.
double bruteDistance(const Rings& rings, Point p) {
  double best = INFINITY;
  for (const Ring& r : rings) {
    for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
      best = std::min(best, segmentPointDistance({r[j], r[i]}, p));
  }
  return best;
}

TEST(RegionIndex, MatchesBruteForceOnRandomRings) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-30, 30);
  // Five rings of 6 points make 30 points, below the 32 that the band table asks for; five of 40
  // make 200.
  for (int points : {6, 40}) {  // without and with the band table
    SCOPED_TRACE(points);
    const Rings rings = randomRings(rng, 5, points);
    const RegionIndex index(rings);
    for (int k = 0; k < 2000; ++k) {
      const Point p{u(rng), u(rng)};
      EXPECT_EQ(index.contains(p), pointInRings(p, rings));
      // Compared exactly, not within a tolerance: the index may skip edges, but it must reach the
      // same double as the full scan.
      EXPECT_EQ(index.distance(p), bruteDistance(rings, p));
    }
    for (int k = 0; k < 300; ++k) {
      const Point a{u(rng), u(rng)}, b{u(rng), u(rng)};
      const auto cuts = index.segmentCuts(a, b);
      ASSERT_GE(cuts.size(), 2u);
      EXPECT_EQ(cuts.front(), 0);
      EXPECT_EQ(cuts.back(), 1);
      EXPECT_TRUE(std::is_sorted(cuts.begin(), cuts.end()));
      // Between two cuts the segment stays on one side.
      for (std::size_t i = 1; i < cuts.size(); ++i) {
        const double t0 = cuts[i - 1], t1 = cuts[i];
        // On such a short piece both samples lie almost on an edge, where rounding could decide
        // the side.
        if (t1 - t0 < 1e-6) continue;
        const bool in0 = pointInRings(lerp(a, b, t0 + (t1 - t0) * 0.25), rings);
        const bool in1 = pointInRings(lerp(a, b, t0 + (t1 - t0) * 0.75), rings);
        EXPECT_EQ(in0, in1);
      }
      const bool inside = pointInRings(a, rings) && pointInRings(b, rings);
      // At clearance 0 the only cuts of a clear segment are its own ends, 0 and 1.
      EXPECT_EQ(index.clearSegment(a, b, 0), inside && cuts.size() == 2);
    }
  }
}

TEST(RegionIndex, FarAwayPointsUseThePlainTest) {
  const Rings rings = {{{0, 0}, {1e10, 0}, {1e10, 1e10}, {0, 1e10}}};
  const RegionIndex index(rings);
  EXPECT_TRUE(index.contains({5e9, 5e9}));
  // The point itself is small, but the rings reach 1e10, past the 1e9 limit, so the index is still
  // left out.
  EXPECT_FALSE(index.contains({-1, 5}));
  EXPECT_EQ(index.distance({-3, 5}), 3);
  EXPECT_FALSE(index.contains({NAN, 1}));
}

model::Path polylinePath(const std::vector<Point>& pts, bool closed) {
  model::Subpath sub;
  sub.closed = closed;
  for (const Point& p : pts) sub.anchors.push_back({p, std::nullopt, std::nullopt, false});
  return {{sub}};
}

TEST(PathDistance, MatchesBruteForceOnRandomPaths) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-20, 20);
  for (int round = 0; round < 40; ++round) {
    std::vector<Point> pa, pb;
    for (int i = 0; i < 60; ++i) pa.push_back({u(rng), u(rng) * 0.2});
    // Odd rounds move the second path 50 to the right, to x from 30 to 70 against -20 to 20, so
    // the paths lie at least 10 apart. Even rounds leave them in the same area.
    for (int i = 0; i < 45; ++i) pb.push_back({u(rng) + 50 * (round % 2), u(rng)});
    const model::Path a = polylinePath(pa, false), b = polylinePath(pb, round % 3 == 0);
    const auto d = pathDistance(a, b);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->complete);
    double brute = INFINITY;
    const auto ra = flattenSubpath(a.subpaths[0], 0.05);
    auto rb = flattenSubpath(b.subpaths[0], 0.05);
    // The loop below joins neighbours only, so the closing edge needs the first point again at the
    // end.
    if (b.subpaths[0].closed) rb.push_back(rb.front());
    for (std::size_t i = 1; i < ra.size(); ++i) {
      for (std::size_t j = 1; j < rb.size(); ++j) {
        brute = std::min(brute, segmentSegmentDistance({ra[i - 1], ra[i]}, {rb[j - 1], rb[j]}, nullptr, nullptr));
      }
    }
    EXPECT_EQ(d->distance, brute) << round;
    EXPECT_NEAR(distance(d->a, d->b), d->distance, 1e-9);
  }
}

TEST(PathDistance, PointsEmptyPathsAndNearest) {
  const model::Path dot = polylinePath({{3, 4}}, false);
  const model::Path line = polylinePath({{0, 0}, {10, 0}}, false);
  const auto d = pathDistance(dot, line);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->distance, 4);
  EXPECT_EQ(d->b, (Point{3, 0}));
  EXPECT_FALSE(pathDistance(model::Path{}, line));
  // The nearest point stops at the end of the line instead of running on to (12, 0).
  EXPECT_EQ(nearestOnPath(line, {12, 1}), (Point{10, 0}));
  EXPECT_FALSE(nearestOnPath(model::Path{}, {0, 0}));
}

}  // namespace
}  // namespace engine::geometry
