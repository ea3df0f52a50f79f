/*
 * Checks the appliqué step generator and the manual-run generator on small outlines whose results
 * can be worked out by hand. Helpers build straight-edged polygons and a Bézier circle, and
 * measure how far a stitch point lies from an outline. The appliqué tests read the steps by
 * position: placement at 0, tack at 1, cover at 2. Table cases carry a name that SCOPED_TRACE adds
 * to a failure message.
 */
#include "engine/stitch/applique/applique.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"
#include "engine/stitch/manual.h"

namespace engine::stitch::applique {
namespace {

using geometry::Point;

// Anchors without control points join by straight edges, so the expected distances follow from the
// corner coordinates.
model::Subpath polygon(const std::vector<Point>& pts, bool closed = true) {
  model::Subpath s;
  s.closed = closed;
  for (const Point& p : pts) s.anchors.push_back({p, std::nullopt, std::nullopt, false});
  return s;
}

// A circle of radius r from four smooth anchors.
model::Subpath circle(Point c, double r) {
  // The usual handle length for a cubic Bézier quarter circle: at radius 10 the handles are 5.523
  // mm long, and the curve strays from the true circle far less than the tolerances used below.
  const double k = 0.5523 * r;
  model::Subpath s;
  s.closed = true;
  s.anchors = {{{c.x + r, c.y}, Point{c.x + r, c.y - k}, Point{c.x + r, c.y + k}, true},
               {{c.x, c.y + r}, Point{c.x + k, c.y + r}, Point{c.x - k, c.y + r}, true},
               {{c.x - r, c.y}, Point{c.x - r, c.y + k}, Point{c.x - r, c.y - k}, true},
               {{c.x, c.y - r}, Point{c.x - k, c.y - r}, Point{c.x + k, c.y - r}, true}};
  return s;
}

// The five-anchor ring of the gap cases: a pentagon-like outline, 20 mm across.
const std::vector<Point> kFive = {{0, 0}, {20, 0}, {20, 10}, {10, 20}, {0, 10}};

// Wraps from the last corner to the first, so the closing edge counts too. The clamp keeps the
// foot on the edge: from (-3, 4) to the edge (0, 0)-(10, 0) it is the corner, 5 mm away.
double minDistanceTo(Point p, const std::vector<Point>& ring) {
  double best = INFINITY;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point a = ring[i], b = ring[(i + 1) % ring.size()];
    const double t = std::clamp(geometry::projectOnSegment(p, a, b), 0.0, 1.0);
    best = std::min(best, geometry::distance(p, geometry::lerp(a, b, t)));
  }
  return best;
}

TEST(AppliqueSteps, CircleWithoutCoverEndsWithTheTackAndTheTrimStop) {
  AppliqueParams p;
  p.coverStitch = "none";
  const AppliqueSteps s = appliqueSteps({{circle({0, 0}, 10)}}, p);
  // ASSERT ends the test on a wrong count, where EXPECT would go on and index past the end.
  ASSERT_EQ(s.steps.size(), 3u);
  EXPECT_EQ(s.steps[0].kind, "placement");
  EXPECT_EQ(s.steps[0].hintKey, "");
  EXPECT_EQ(s.steps[1].kind, "tack");
  EXPECT_EQ(s.steps[1].hintKey, "applique.hint.placeFabric");
  EXPECT_EQ(s.steps[1].stopAfterKey, "applique.hint.trimFabric");
  EXPECT_TRUE(s.steps[2].runs.empty());
  ASSERT_EQ(s.steps[0].runs.size(), 1u);
  ASSERT_EQ(s.steps[1].runs.size(), 1u);
  // Placement on the outline, tack 0.5 mm inside it, both closed.
  for (const Point& q : s.steps[0].runs[0]) EXPECT_NEAR(geometry::length(q), 10, 0.06);
  for (const Point& q : s.steps[1].runs[0]) EXPECT_NEAR(geometry::length(q), 9.5, 0.08);
  for (const auto& run : {s.steps[0].runs[0], s.steps[1].runs[0]}) {
    EXPECT_LT(geometry::distance(run.front(), run.back()), 1e-9);
  }
}

TEST(AppliqueSteps, TackGoesIntoTheFabricOnOutlinesAndHoles) {
  AppliqueParams p;
  p.coverStitch = "none";
  const std::vector<Point> outer = {{0, 0}, {30, 0}, {30, 30}, {0, 30}};
  const std::vector<Point> hole = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  const AppliqueSteps s = appliqueSteps({{polygon(outer), polygon(hole)}}, p);
  ASSERT_EQ(s.steps[1].runs.size(), 2u);
  // The outline's tack lies inside the outline, the hole's outside the hole:
  // both in the fabric, 0.5 mm from the cut edge.
  for (const Point& q : s.steps[1].runs[0]) {
    EXPECT_TRUE(geometry::pointInRing(q, outer));
    // An inner offset corner is 0.5 mm from both of its edges, so the tight tolerance holds there
    // too.
    EXPECT_NEAR(minDistanceTo(q, outer), 0.5, 1e-6);
  }
  for (const Point& q : s.steps[1].runs[1]) {
    EXPECT_FALSE(geometry::pointInRing(q, hole));
    EXPECT_NEAR(minDistanceTo(q, hole), 0.5, 0.21);  // mitred corners reach 0.5 * sqrt(2)
  }
}

TEST(AppliqueSteps, CoverGapsLeaveTheirStretchesBare) {
  struct Case {
    const char* name;
    std::vector<CoverGap> gaps;
    std::size_t arcs;
    std::vector<Point> covered, bare;  // points on the outline
  };
  // Gap ends are anchor numbers and run forward: 3 to 1 bares the edges 3-4, 4-0 and 0-1, and
  // leaves 1-2 and 2-3 covered.
  const Case cases[] = {
      {"no gap: one closed cover", {}, 1, {{10, 0}, {5, 15}}, {}},
      {"from anchor 3 back to anchor 1: only 1 to 3 is covered",
       {{0, 3, 1}},
       1,
       {{20, 5}, {15, 15}},
       {{10, 0}, {0, 5}}},
      {"a gap on another sub-path or with equal ends applies nowhere", {{1, 0, 2}, {0, 2, 2}}, 1, {{10, 0}}, {}},
      {"gaps over every interval: no cover", {{0, 0, 2}, {0, 2, 0}}, 0, {}, {{10, 0}, {5, 15}}},
  };
  for (const std::string stitch : {"satin", "running"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(stitch + ": " + c.name);
      AppliqueParams p;
      p.coverStitch = stitch;
      p.coverWidthMm = 2;
      p.coverGaps = c.gaps;
      const AppliqueSteps s = appliqueSteps({{polygon(kFive)}}, p);
      EXPECT_FALSE(s.steps[0].runs.empty());
      EXPECT_FALSE(s.steps[1].runs.empty());
      // The trim stop follows the tack when there is no cover; with a cover, the tack step ends
      // without one.
      EXPECT_EQ(s.steps[1].stopAfterKey, "");
      ASSERT_EQ(s.steps[2].runs.size(), c.arcs);
      // Half the 2 mm cover width is 1 mm and half a 2.5 mm running stitch is 1.25 mm, so 1.6 mm
      // finds either cover yet stays far from the bare points.
      const auto near = [&](Point q) {
        for (const auto& run : s.steps[2].runs) {
          for (const Point& r : run) {
            if (geometry::distance(q, r) < 1.6) return true;
          }
        }
        return false;
      };
      for (const Point& q : c.covered) EXPECT_TRUE(near(q)) << q.x << "," << q.y;
      for (const Point& q : c.bare) EXPECT_FALSE(near(q)) << q.x << "," << q.y;
    }
  }
}

TEST(AppliqueSteps, BeanRunningCoverSewsEveryStitchThreeTimes) {
  AppliqueParams p;
  p.coverStitch = "running";
  p.coverRunBean = true;
  p.coverGaps = {{0, 3, 1}};
  const AppliqueSteps s = appliqueSteps({{polygon(kFive)}}, p);
  ASSERT_EQ(s.steps[2].runs.size(), 1u);
  const auto& run = s.steps[2].runs[0];
  ASSERT_GE(run.size(), 4u);
  // p0, then per later point: pi, pi-1, pi (forward, back, forward).
  ASSERT_EQ(run.size() % 3, 1u);
  // For points A, B, C the run is A B A B C B C: entry 2 repeats entry 0 and entry 5 repeats entry
  // 3.
  for (std::size_t i = 2; i < run.size(); i += 3) EXPECT_EQ(run[i], run[i - 2]) << i;
}

TEST(ManualRuns, AnchorsSewnInOrderWithLongStepsSplit) {
  struct Case {
    const char* name;
    std::vector<Point> anchors;
    bool closed, splitLong;
    std::vector<std::size_t> runSizes;
  };
  const Case cases[] = {
      {"20 mm at 8 mm: three stitches", {{0, 0}, {20, 0}}, false, true, {4}},
      {"20 mm without splitting: one stitch", {{0, 0}, {20, 0}}, false, false, {2}},
      {"two anchors 0.005 mm apart: one point, no run", {{0, 0}, {0.005, 0}}, false, true, {}},
      {"closed: back to the first anchor", {{0, 0}, {5, 0}, {5, 5}}, true, true, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At 8 mm, 20 / 8 = 2.5 rounds up to three stitches, hence four points. The closed case has
    // sides of 5, 5 and 7.07 mm, so nothing is split and the return adds the fourth point.
    const auto runs = manualRuns({{polygon(c.anchors, c.closed)}}, {true, c.splitLong}, 8);
    ASSERT_EQ(runs.size(), c.runSizes.size());
    for (std::size_t r = 0; r < runs.size(); ++r) EXPECT_EQ(runs[r].size(), c.runSizes[r]);
  }
  // Default options split long steps too, into equal parts of 6.67 mm rather than 8, 8 and 4.
  const auto split = manualRuns({{polygon({{0, 0}, {20, 0}}, false)}}, {}, 8);
  EXPECT_NEAR(split[0][1].x, 20.0 / 3, 1e-12);
  EXPECT_NEAR(split[0][2].x, 40.0 / 3, 1e-12);
}

}  // namespace
}  // namespace engine::stitch::applique
