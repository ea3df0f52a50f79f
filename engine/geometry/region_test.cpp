// The region layer against an independent answer: a raster of sample points
// classified by the plain even-odd crossing test on the input rings.
#include "engine/geometry/region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/geometry/buffer.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/ring.h"

namespace engine::geometry {
namespace {

// The four corners run so that signedArea gives +size * size, and the first point is not repeated
// at the end, as the ring functions expect.
Ring square(double x, double y, double size) { return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}; }

// Joins every step-th of `points` equally spaced points on a circle, starting at angle 0: star(5,
// 2, ...) visits 0, 2, 4, 1, 3. The two numbers must share no factor, since 6 and 2 would visit 0,
// 2, 4 twice.
Ring star(int points, int step, double r, Point c) {
  Ring ring;
  for (int k = 0; k < points; ++k) {
    const double a = 2 * 3.14159265358979 * ((k * step) % points) / points;
    ring.push_back({c.x + r * std::sin(a), c.y - r * std::cos(a)});
  }
  return ring;
}

// Sample points on a jittered raster over the bounds; a sample closer than
// `margin` to any input edge is skipped (snapping may move an edge that far).
struct Raster {
  int checked = 0;
  int mismatched = 0;
  // Sums the cells of all samples the truth calls inside, including those skipped near an edge, so
  // it estimates the full area and not just the checked part.
  double insideArea = 0;
};

double distanceToRings(Point p, const Rings& rings) {
  double best = INFINITY;
  for (const Ring& r : rings) {
    // j trails i by one and starts at the last vertex, so the closing edge is measured too; an
    // empty ring never enters the loop.
    for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
      const Point a = r[j], b = r[i], ab = b - a;
      const double l2 = dot(ab, ab);
      // Clamping keeps the nearest point on the segment rather than on its endless line. Two equal
      // neighbours make l2 zero, and t = 0 then measures to that single point instead of dividing
      // by zero.
      const double t = l2 > 0 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0;
      best = std::min(best, distance(p, a + ab * t));
    }
  }
  return best;
}

// Samples n x n points over the bounds of the inputs and compares the region's answer with
// `truth`. The truth works on the raw input rings, so an error in building the region cannot hide
// in both answers.
template <typename Truth>
Raster compareOnRaster(const Region& region, const Rings& inputs, Truth truth, int n = 120) {
  Bounds b;
  for (const Ring& r : inputs) {
    for (const Point& p : r) b.add(p);
  }
  const Rings out = regionRings(region);
  Raster res;
  const double dx = b.width() / n, dy = b.height() / n;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      // The unequal offsets 0.37 and 0.61 keep samples off cell corners and centres, where the
      // round coordinates and diagonals of the test shapes would often meet them.
      const Point p{b.minX + (i + 0.37) * dx, b.minY + (j + 0.61) * dy};
      const bool expected = truth(p);
      if (expected) res.insideArea += dx * dy;
      // The margin is about ten times the 1/1024 mm grid step, so an edge moved by snapping does
      // not count as a mismatch.
      if (distanceToRings(p, inputs) < 0.01) continue;
      ++res.checked;
      // The output rings are read even-odd, so a wrong winding goes unnoticed here;
      // expectCanonical tests the winding.
      if (pointInRings(p, out) != expected) ++res.mismatched;
    }
  }
  return res;
}

// Checks the one form a region may take: outlines with positive area, holes with negative area,
// and each ring starting at its lowest y, ties going to the lowest x. With a fixed start and
// direction, regions can be compared by plain equality.
void expectCanonical(const Region& region) {
  for (const RegionPolygon& p : region) {
    EXPECT_GT(signedArea(p.outline), 0);
    const auto lowest = [](const Ring& r) {
      return std::all_of(r.begin(), r.end(),
                         [&](Point q) { return std::make_pair(r[0].y, r[0].x) <= std::make_pair(q.y, q.x); });
    };
    EXPECT_TRUE(lowest(p.outline));
    for (const Ring& h : p.holes) {
      EXPECT_LT(signedArea(h), 0);
      EXPECT_TRUE(lowest(h));
    }
  }
}

TEST(Region, EvenOddAgainstARaster) {
  struct Case {
    const char* name;
    Rings rings;
    std::size_t polygons;
  };
  // The counts follow from even-odd. The pentagram's centre is wound twice and drops out, leaving
  // 5 tips; the {7/3} centre is wound three times and stays, giving 7 + 1. The four nested squares
  // leave two frames, 400 - 256 and 144 - 64. The spike encloses nothing and adds no polygon.
  const Case cases[] = {
      {"bow-tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, 2},
      {"figure eight", {{{0, 0}, {4, 0}, {4, 4}, {8, 4}, {8, 8}, {4, 8}, {4, 4}, {0, 4}}}, 2},
      {"figure eight crossing itself", {{{0, 0}, {5, 0}, {5, 10}, {10, 10}, {10, 5}, {0, 5}}}, 2},
      {"pentagram", {star(5, 2, 10, {0, 0})}, 5},
      {"heptagram {7/3}: tips and the centre", {star(7, 3, 10, {0, 0})}, 8},
      {"nested holes", {square(0, 0, 20), square(2, 2, 16), square(4, 4, 12), square(6, 6, 8)}, 2},
      {"overlapping squares xor", {square(0, 0, 10), square(5, 5, 10)}, 2},
      {"spike back along an edge", {{{0, 0}, {10, 0}, {10, 10}, {10, 15}, {10, 10}, {0, 10}}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Region region = regionFromRings(c.rings);
    EXPECT_EQ(region.size(), c.polygons);
    expectCanonical(region);
    const Raster r = compareOnRaster(region, c.rings, [&](Point p) { return pointInRings(p, c.rings); });
    // Guards against a hollow pass in which nearly all of the 120 x 120 samples were skipped.
    EXPECT_GT(r.checked, 1000);
    EXPECT_EQ(r.mismatched, 0);
    // Counting cells is coarse along the edges, hence the wide tolerance: for the nested squares,
    // area 224, it is about 7.2.
    EXPECT_NEAR(regionArea(region), r.insideArea, 0.03 * r.insideArea + 0.5);
  }
}

TEST(Region, OutputIsIdenticalUnderPermutedRingOrder) {
  // These rings nest or lie apart but do not cross one another; only the star and the bow-tie
  // cross themselves.
  Rings rings = {square(0, 0, 20),
                 square(2, 2, 4),
                 star(5, 2, 5, {13, 13}),
                 square(30, 0, 5),
                 {{40, 0}, {50, 10}, {50, 0}, {40, 10}}};
  const Region reference = regionFromRings(rings);
  std::mt19937 rng(7);
  for (int round = 0; round < 8; ++round) {
    std::shuffle(rings.begin(), rings.end(), rng);
    for (Ring& r : rings) {
      // A new start vertex and direction leave the even-odd shape as it was, so the result must be
      // equal to the last bit.
      std::rotate(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(rng() % r.size()), r.end());
      if (rng() % 2) std::reverse(r.begin(), r.end());
    }
    EXPECT_EQ(regionFromRings(rings), reference) << round;
    // Both sides split the rings into the same two groups and differ only in operand and ring
    // order. They are not compared with the reference, because a hole ring placed in the other
    // group would be filled by the union.
    EXPECT_EQ(regionUnion(regionFromRings({rings[0], rings[1]}), regionFromRings({rings[2], rings[3], rings[4]})),
              regionUnion(regionFromRings({rings[3], rings[4], rings[2]}), regionFromRings({rings[1], rings[0]})));
  }
}

// The angles increase evenly and only the radius varies, between 0.3 r and r, so the polygon never
// crosses itself, though it is often concave.
Ring randomPolygon(std::mt19937& rng, Point centre, double r) {
  std::uniform_real_distribution<double> u(0.3, 1.0);
  Ring ring;
  // Gives 5 to 12 vertices.
  const int n = 5 + static_cast<int>(rng() % 8);
  for (int k = 0; k < n; ++k) {
    const double a = 2 * 3.14159265358979 * k / n;
    const double rr = r * u(rng);
    ring.push_back({centre.x + rr * std::cos(a), centre.y + rr * std::sin(a)});
  }
  return ring;
}

TEST(Region, BooleansOfRandomPolygonsAgainstARaster) {
  std::mt19937 rng(42);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    // The second polygon may overlap the first; the overlap is then outside A, for regionFromRings
    // and for inA alike.
    const Rings ra = {randomPolygon(rng, {0, 0}, 10), randomPolygon(rng, {3, 2}, 4)};
    const Rings rb = {randomPolygon(rng, {5, 3}, 9)};
    const Region a = regionFromRings(ra), b = regionFromRings(rb);
    // The raster needs the edges of both operands, for its bounds and for the margin, whichever
    // operation is tested.
    Rings both = ra;
    both.insert(both.end(), rb.begin(), rb.end());
    const auto inA = [&](Point p) { return pointInRings(p, ra); };
    const auto inB = [&](Point p) { return pointInRings(p, rb); };
    // The order matters: the area checks below pick the results by index.
    const struct {
      const char* name;
      Region result;
      std::function<bool(Point)> truth;
    } ops[] = {
        {"union", regionUnion(a, b), [&](Point p) { return inA(p) || inB(p); }},
        {"intersection", regionIntersection(a, b), [&](Point p) { return inA(p) && inB(p); }},
        {"difference", regionDifference(a, b), [&](Point p) { return inA(p) && !inB(p); }},
        {"xor", regionXor(a, b), [&](Point p) { return inA(p) != inB(p); }},
    };
    for (const auto& op : ops) {
      SCOPED_TRACE(op.name);
      expectCanonical(op.result);
      const Raster r = compareOnRaster(op.result, both, op.truth, 80);
      EXPECT_EQ(r.mismatched, 0);
    }
    // Crossings snap to the 1/1024 mm grid, which moves areas by a little.
    const double ua = regionArea(ops[0].result), ia = regionArea(ops[1].result);
    // Area identities that need no raster: union plus intersection counts the overlap twice, just
    // as the two operands do together.
    EXPECT_NEAR(ua + ia, regionArea(a) + regionArea(b), 0.02);
    EXPECT_NEAR(regionArea(ops[2].result), regionArea(a) - ia, 0.02);
    EXPECT_NEAR(regionArea(ops[3].result), ua - ia, 0.02);
  }
}

// Two ways of uniting 100 overlapping circles must agree in area, and the chunked one must also
// match the raster.
TEST(Region, UnionsOfManyPiecesAgree) {
  std::vector<Region> circles;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 30);
  for (int i = 0; i < 100; ++i) circles.push_back({RegionPolygon{circleRing({u(rng), u(rng)}, 1.5), {}}});
  auto chunked = chunkedUnion(circles);
  auto robust = robustUnion(circles);
  ASSERT_TRUE(chunked);
  ASSERT_TRUE(robust);
  EXPECT_NEAR(regionArea(*chunked), regionArea(*robust), 0.01);
  Rings all;
  for (const Region& c : circles) all.push_back(c[0].outline);
  const Raster r = compareOnRaster(*chunked, all, [&](Point p) {
    // A union holds a point that lies in any circle. The even-odd test would wrongly drop places
    // covered by two circles.
    return std::any_of(all.begin(), all.end(), [&](const Ring& ring) { return pointInRing(p, ring); });
  });
  EXPECT_EQ(r.mismatched, 0);
  // No pieces must still give a result, a region without polygons.
  EXPECT_EQ(*chunkedUnion({}), Region{});
}

// Sorting removes the start vertex and the direction, which regionFromRings may change, so that
// only the exact coordinates are compared.
std::vector<std::pair<double, double>> sortedVertices(const Ring& ring) {
  std::vector<std::pair<double, double>> v;
  for (const Point& p : ring) v.emplace_back(p.x, p.y);
  std::sort(v.begin(), v.end());
  return v;
}

// Issue 40: a path anchor at x = 1.1e37 reached the grid conversion, whose
// int cast overflowed. Rings at the edges of the engine's range keep their
// exact vertices on the finest grid (and their area on the coarse grid that
// the whole range needs); a derived point beyond the range is held at the
// grid's edge rather than overflowing.
TEST(Region, TheEngineRangesEdges) {
  constexpr double kEdge = kEngineRangeMm;
  struct Case {
    const char* name;
    Ring ring;
    double area;
    bool exactVertices;
  };
  const Case cases[] = {
      {"a square in the far corner", square(kEdge - 1, kEdge - 1, 1), 1, true},
      {"a square in the near corner", square(-kEdge, -kEdge, 1), 1, true},
      {"a 2 m square ending at the far edge", square(kEdge - 2000, kEdge - 2000, 2000), 4e6, true},
      {"a square over the whole range", square(-kEdge, -kEdge, 2 * kEdge), 4 * kEdge * kEdge, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Region r = regionFromRings({c.ring});
    ASSERT_EQ(r.size(), 1u);
    if (c.exactVertices) {
      EXPECT_EQ(sortedVertices(r[0].outline), sortedVertices(c.ring));
      EXPECT_EQ(regionArea(r), c.area);
    } else {
      // The tolerance is relative because the area is of the order of kEdge squared.
      EXPECT_NEAR(regionArea(r), c.area, 1e-6 * c.area);
    }
  }
  // The very next double above the edge must already be out, which makes the edge itself the last
  // value in range.
  EXPECT_FALSE(inEngineRange(std::nextafter(kEdge, INFINITY)));
  EXPECT_FALSE(inEngineRange(Point{0, NAN}));
  EXPECT_EQ(kEngineRangeText, "+-" + num::numberToText(kEdge) + " mm");

  const Ring finding = {{0, 0}, {1.1e37, 0}, {871, 60}, {0, 60}};
  const Region withSquare = regionUnion(regionFromRings({finding}), {{square(0, 0, 10), {}}});
  // Only a finite area is asked for, since the far vertex is moved to the grid's edge and the ring
  // loses its true shape.
  for (const Region& r : {regionFromRings({finding}), unionOfRings({finding}), withSquare}) {
    EXPECT_TRUE(std::isfinite(regionArea(r)));
  }
}

TEST(Buffer, GrowErodeAndClose) {
  const Ring sq = square(0, 0, 10);
  auto grown = bufferShapes({sq}, {}, 1, false);
  ASSERT_TRUE(grown);
  // The square, four 1 mm bands and four quarter discs.
  EXPECT_NEAR(regionArea(*grown), 100 + 40 + 3.14159, 0.05);
  auto band = bufferShapes({}, {{{0, 0}, {10, 0}}}, 0.5, true);
  ASSERT_TRUE(band);
  // A 10 x 1 band plus a half disc of radius 0.5 at each end, together 0.785.
  EXPECT_NEAR(regionArea(*band), 10 + 0.785, 0.02);
  auto eroded = erodeRegion(regionFromRings({sq}), 1);
  ASSERT_TRUE(eroded);
  // Each side moves in by 1 mm, leaving 8 x 8 with sharp corners; no arcs are involved, so the
  // tolerance can be tight.
  EXPECT_NEAR(regionArea(*eroded), 64, 1e-3);
  // Two squares 0.4 mm apart close into one; a 4 mm hole stays.
  auto closed = closeRegion(regionFromRings({square(0, 0, 5), square(5.4, 0, 5)}), 0.3);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->size(), 1u);
  auto holed = closeRegion(regionFromRings({square(0, 0, 10), square(3, 3, 4)}), 0.3);
  ASSERT_TRUE(holed);
  ASSERT_EQ(holed->size(), 1u);
  EXPECT_EQ((*holed)[0].holes.size(), 1u);
}

}  // namespace
}  // namespace engine::geometry
