// Fill underlays: each kind on shapes with holes, narrow parts and islands,
// their routing towards the cover, the approach from outside and the join.
#include "engine/stitch/fill/underlay.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/affine.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/stitch/fill/fill.h"
#include "engine/stitch/fill/fill_angle.h"
#include "engine/stitch/fill/fill_shape.h"
#include "engine/stitch/fill/fill_test_shapes.h"
#include "engine/stitch/routing/ring_router.h"

namespace engine::stitch::fill {
namespace {

using geometry::distance;
using nlohmann::json;
namespace shapes = testing;

// Two 30 mm squares joined by a bar 40 mm long and 4 mm wide.
model::Path dumbbell() {
  // The bar lies between y = 13 and y = 17, so its centre line is y = 15, the value the dumbbell
  // test checks.
  return {{shapes::polygon({{0, 0},
                            {30, 0},
                            {30, 13},
                            {70, 13},
                            {70, 0},
                            {100, 0},
                            {100, 30},
                            {70, 30},
                            {70, 17},
                            {30, 17},
                            {30, 30},
                            {0, 30}})}};
}

// An S of 4 mm strokes.
model::Path narrowS() {
  // The horizontal strokes are centred on y = 2, 16 and 30. The last one has its open end at x =
  // 0, which is why the walk is later aimed at (0, 30).
  return {{shapes::polygon(
      {{0, 0}, {30, 0}, {30, 4}, {4, 4}, {4, 14}, {30, 14}, {30, 32}, {0, 32}, {0, 28}, {26, 28}, {26, 18}, {0, 18}})}};
}

struct Shape {
  FillShape fill;
  std::shared_ptr<RingRouter> router;
  RouteFn route() const { return safeRoutes(router); }
};

// The fill is prepared first because the router takes its rings, not those of the raw path, so
// runs and connections share one outline.
Shape shapeOf(const model::Path& path) {
  Shape s{prepareFillShape(path), nullptr};
  s.router = *ringRouterFor({s.fill.rings});
  return s;
}

FillParams underlayParams(const std::string& kind, double angleDeg = 0) {
  return readFillParams({{"underlay", kind}, {"angleDeg", angleDeg}, {"spacingMm", 0.4}, {"maxStitchLenMm", 3}});
}

// Cleans the plan against both the prepared rings and the rings of the raw path, so the callers
// check runs as they are after clean-up. The last run is meant to end near target.
std::vector<Line> plannedUnderlay(const model::Path& path, const FillParams& p, Point target) {
  const Shape s = shapeOf(path);
  const auto planned = planFillUnderlay(s.fill.rings, s.fill.holes, p, target, s.route());
  return cleanUnderlay(planned, s.fill.rings, geometry::pathRings(path, 0.02), p, {});
}

std::size_t points(const std::vector<Line>& runs) {
  std::size_t n = 0;
  for (const Line& r : runs) n += r.size();
  return n;
}

TEST(Underlay, EveryKindStaysInsideByTheRouterMarginAndLeadsIntoTheCover) {
  const std::vector<std::pair<const char*, model::Path>> cases = {
      {"square", shapes::square(30)}, {"ring", shapes::ring()}, {"C", shapes::cShape()},
      {"dumbbell", dumbbell()},       {"narrow S", narrowS()},  {"three islands", shapes::threeIslands()},
  };
  for (const auto& [name, path] : cases) {
    const geometry::RegionIndex index(prepareFillShape(path).rings);
    for (const char* kind : {"centerWalk", "edgeRun", "zigzag", "centerZigzag", "grid"}) {
      SCOPED_TRACE(std::string(name) + " " + kind);
      const FillParams p = underlayParams(kind, 30);
      const auto under = plannedUnderlay(path, p, {0, 0});
      // Without this an empty plan would pass, since the loops below would have nothing to check.
      ASSERT_GT(points(under), 2u);
      for (const Line& run : under) {
        for (std::size_t k = 0; k < run.size(); ++k) {
          ASSERT_TRUE(index.contains(run[k])) << run[k].x << "," << run[k].y;
          ASSERT_GE(index.distance(run[k]), kRingMarginMm - 1e-6) << run[k].x << "," << run[k].y;
          if (k > 0) ASSERT_LE(distance(run[k - 1], run[k]), p.maxStitchLenMm + 1e-6);
        }
      }
      // Each island's cover begins as a continuation of its underlay.
      for (const model::Path& island : splitFillIslands(path)) {
        // The island is generated with and without underlay; the cover-only result shows which
        // points must reappear at the end of an underlay run.
        const auto cover = generateFillShape(island, underlayParams("none", 30));
        const auto full = generateFillShape(island, p);
        ASSERT_TRUE(cover && full);
        ASSERT_FALSE(cover->empty());
        const Line& first = cover->front();
        bool led = false;
        // The first cover point is left out of the comparison, so the point of the join may
        // differ. If the cover's first run has 50 points, its last 49 must equal the last 49 of a
        // longer run, the extra length being the underlay in front.
        for (const Line& run : *full) {
          led = led || (run.size() > first.size() &&
                        std::equal(first.begin() + 1, first.end(), run.end() - (first.size() - 1)));
        }
        EXPECT_TRUE(led);
      }
    }
  }
}

// The long stitches of the runs: their directions and where they cross a line.
TEST(Underlay, ZigzagRowsLie2mmApartAcrossTheEffectiveAngle) {
  for (const double angle : {0.0, 30.0}) {
    SCOPED_TRACE(angle);
    const auto rows =
        fillUnderlayRuns(prepareFillShape(shapes::square(30)).rings, {false}, underlayParams("zigzag", angle));
    ASSERT_FALSE(rows.empty());
    const double across = geometry::degToRad(angle + 90);
    // The y axis points down, hence the minus sign. At angle 0 the rows run along (0, -1) and the
    // normal is (1, 0), so the offsets below are the x positions of the rows.
    const Point dir{std::cos(across), -std::sin(across)};
    const Point normal{-dir.y, dir.x};
    std::vector<double> offsets;
    for (const Line& run : rows) {
      for (std::size_t k = 1; k < run.size(); ++k) {
        const Point d = run[k] - run[k - 1];
        if (geometry::length(d) < 1.5) continue;  // turns between rows
        // A step between rows can itself be 2 mm long and pass the length check, so a stitch must
        // also run along the rows to count.
        if (std::fabs(geometry::dot(d, normal)) > 1e-6 * geometry::length(d)) continue;
        offsets.push_back(geometry::dot(run[k], normal));
      }
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(
        std::unique(offsets.begin(), offsets.end(), [](double a, double b) { return std::fabs(a - b) < 1e-6; }),
        offsets.end());
    // Guards the spacing loop, which would pass on a single offset. At 2 mm apart, 30 mm has room
    // for about 15 rows.
    ASSERT_GT(offsets.size(), 10u);
    for (std::size_t k = 1; k < offsets.size(); ++k) EXPECT_NEAR(offsets[k] - offsets[k - 1], 2, 1e-6);
  }
}

TEST(Underlay, NarrowShapesWalkTheirCentreAndTheDumbbellSewsInOneRun) {
  // The S is at most 4 mm wide: its zigzag is a walk down the middle.
  const auto walk = plannedUnderlay(narrowS(), underlayParams("zigzag"), {0, 30});
  ASSERT_EQ(walk.size(), 1u);
  const geometry::RegionIndex s(prepareFillShape(narrowS()).rings);
  // The centre of a 4 mm stroke is 2 mm from its sides, so 1.2 mm allows 0.8 mm of drift. The
  // first and last points are exempt, as they may lie close to a stroke's end.
  for (std::size_t k = 1; k + 1 < walk[0].size(); ++k)
    EXPECT_GT(s.distance(walk[0][k]), 1.2) << walk[0][k].x << "," << walk[0][k].y;
  EXPECT_LT(distance(walk[0].back(), {0, 30}), 4);

  // The dumbbell: rows in both ends, a walk along the bar, one run.
  const auto bell = plannedUnderlay(dumbbell(), underlayParams("zigzag"), {0, 0});
  ASSERT_EQ(bell.size(), 1u);
  int onBar = 0, rowStitches = 0;
  for (std::size_t k = 1; k < bell[0].size(); ++k) {
    const Point a = bell[0][k - 1], b = bell[0][k];
    // Leaves out 5 mm at each end of the bar, where the walk meets the rows.
    if (a.x > 35 && a.x < 65) {
      EXPECT_NEAR(a.y, 15, 1) << a.x;  // the bar's centre line
      ++onBar;
    }
    if (std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) > 1) ++rowStitches;  // rows across angle 0
  }
  EXPECT_GT(onBar, 5);
  EXPECT_GT(rowStitches, 20);
}

TEST(Underlay, CentreZigzagSewsTheRowsFirstAndEdgeRunIncludesTheHoles) {
  // A 40 x 12 mm bar: too wide for a walk, so rows, then its centre line.
  const model::Path bar{{shapes::rect(0, 0, 40, 12)}};
  const auto plan = plannedUnderlay(bar, underlayParams("centerZigzag"), {40, 6});
  ASSERT_GE(plan.size(), 1u);
  const Line& last = plan.back();
  // Steps back from the end while points lie on the centre line, leaving tail at the first point
  // of the closing walk. In a run of 60 points with the last 14 on y = 6, tail stops at 46.
  std::size_t tail = last.size();
  while (tail > 0 && std::fabs(last[tail - 1].y - 6) < 0.3) --tail;
  EXPECT_GT(last.size() - tail, 5u);  // ends walking along y = 6
  EXPECT_LT(tail, last.size());
  // One row stitch anywhere in the first run is enough: equal x and more than 1 mm in y, since
  // rows stand upright at angle 0.
  bool rowFirst = false;
  for (std::size_t k = 1; k < plan.front().size() && !rowFirst; ++k) {
    rowFirst = std::fabs(plan.front()[k].x - plan.front()[k - 1].x) < 1e-6 &&
               std::fabs(plan.front()[k].y - plan.front()[k - 1].y) > 1;
  }
  EXPECT_TRUE(rowFirst);

  const FillShape ring = prepareFillShape(shapes::ring());
  const auto edges = fillUnderlayRuns(ring.rings, ring.holes, underlayParams("edgeRun"));
  ASSERT_EQ(edges.size(), 2u);
  const geometry::RegionIndex index(ring.rings);
  for (const Line& run : edges) {
    EXPECT_LT(distance(run.front(), run.back()), 1e-9);  // closed
    for (const Point q : run) {
      // 0.5 mm from the edges; at the hole's corners, the mitre's 0.71 mm.
      EXPECT_GE(index.distance(q), 0.5 - 1e-9) << q.x << "," << q.y;
      EXPECT_LE(index.distance(q), 0.5 * std::sqrt(2) + 1e-9) << q.x << "," << q.y;
    }
  }
  const auto aroundHole = [](const Line& run) {
    return std::all_of(run.begin(), run.end(), [](Point q) { return q.x > 9 && q.x < 21 && q.y > 9 && q.y < 21; });
  };
  // Exactly one run must stay within the box around the hole; which of the two comes first is left
  // open.
  EXPECT_NE(aroundHole(edges[0]), aroundHole(edges[1]));
}

TEST(Underlay, AStartFarOutsideEntersNextToTheNearestOutlinePoint) {
  FillContext ctx;
  // This lies 20 mm straight out from (10, 0), so that is the outline point the first stitch is
  // held to.
  ctx.startNear = Point{10, -20};
  const auto runs = generateFill(shapes::square(20), underlayParams("zigzag"), ctx);
  ASSERT_TRUE(runs);
  ASSERT_FALSE(runs->empty());
  const Point first = runs->front().front();
  EXPECT_LT(distance(first, {10, 0}), 1.3);
  EXPECT_GT(first.y, 0);
}

TEST(Underlay, OrderToEndNearEndsAtTheTargetAndRotatesClosedRuns) {
  // Traced from the back: (30, 0) is 1 mm from the target, so that run goes last and begins at
  // (20, 0). From there (16, 1) of the closed run is 4.1 mm away and (10, 0) is 10 mm, so the
  // closed run goes in the middle.
  const std::vector<Line> runs = {{{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}, {{15, 1}, {16, 1}, {16, 2}, {15, 1}}};
  const auto ordered = orderToEndNear(runs, {31, 0});
  ASSERT_EQ(ordered.size(), 3u);
  EXPECT_EQ(ordered[2].back(), (Point{30, 0}));
  EXPECT_EQ(ordered[1].front(), (Point{16, 1}));  // the closed run turned to its vertex nearest (20, 0)
  EXPECT_EQ(ordered[1].back(), (Point{16, 1}));
  // Still four points: the repeated closing vertex moves with the start and is not added a second
  // time.
  EXPECT_EQ(ordered[1].size(), 4u);
  EXPECT_EQ(ordered[0].back(), (Point{10, 0}));
}

TEST(EffectiveFillAngle, GuidesAndAngleLinesTurnTheRows) {
  const json line0 = {{"start", {{"x", 0}, {"y", 0}}}, {"end", {{"x", 10}, {"y", 0}}}};
  const json line30 = {{"start", {{"x", 0}, {"y", 0}}}, {"end", {{"x", 8.660254037844386}, {"y", -5}}}};
  const json guide = json::array({{{"x", 0}, {"y", 0}}, {{"x", 0}, {"y", -10}}});
  struct Case {
    const char* name;
    json params;
    double angle;
  };
  // The guide points straight up, so rows along it lie at 90 and across it at 180. The plain 45
  // stays where the guide has no length, on a crosshatch, or with a single angle line. Lines at 0
  // and 30 give 15, halfway between.
  const Case cases[] = {
      {"plain", {{"angleDeg", 45}}, 45},
      {"guide along", {{"angleDeg", 45}, {"guideCurve", guide}}, 90},
      {"guide across", {{"angleDeg", 45}, {"guideCurve", guide}, {"guideMode", "across"}}, 180},
      {"zero-length guide",
       {{"angleDeg", 45}, {"guideCurve", json::array({{{"x", 1}, {"y", 1}}, {{"x", 1}, {"y", 1}}})}},
       45},
      {"guide on a crosshatch", {{"angleDeg", 45}, {"pattern", "crosshatch"}, {"guideCurve", guide}}, 45},
      {"lines at 0 and 30", {{"angleDeg", 45}, {"fillAngleLines", {line0, line30}}}, 15},
      {"one line", {{"angleDeg", 45}, {"fillAngleLines", {line30}}}, 45},
  };
  for (const Case& c : cases) EXPECT_NEAR(effectiveFillAngle(readFillParams(c.params)), c.angle, 1e-9) << c.name;
}

}  // namespace
}  // namespace engine::stitch::fill
