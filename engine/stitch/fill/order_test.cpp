/*
 * Checks the order optimiser with small costs that can be worked out by hand, then the fill steps
 * that produce and clean up runs: the serpentine fill, shortcuts, keeping travel off earlier
 * travel, and straightening. The shapes are simple squares, a U and straight lines, so the
 * expected counts, ends and lengths follow from their coordinates. Where several results would be
 * valid, the tests check limits, such as staying inside or a maximum step, instead of exact
 * points.
 */
#include "engine/stitch/fill/order.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/stitch/fill/corridor_router.h"
#include "engine/stitch/fill/serpentine.h"
#include "engine/stitch/fill/travel.h"
#include "engine/stitch/rows.h"

namespace engine::stitch::fill {
namespace {

using geometry::distance;

TEST(OrderItems, FindsTheShortestWalkAndKeepsTiesInOrder) {
  struct Case {
    const char* name;
    std::vector<double> xs;  // items on a line, cost = distance
    bool lockFirst;
    std::vector<int> expected;
  };
  // In the first case the walk 1, 3, 5, 7, 9 has length 8. Its reverse is just as short, but the
  // walk from item 1 is tried before the one from item 2 and a tie does not replace it. Locked to
  // 5, going down first or up first both cost 12; item 3 wins over item 4 by its lower index.
  const std::vector<Case> cases = {
      {"shuffled points", {5, 1, 9, 3, 7}, false, {1, 3, 0, 4, 2}},
      {"lock first", {5, 1, 9, 3, 7}, true, {0, 3, 1, 4, 2}},
      {"distances within 1e-7 keep their order", {0, 1e-8}, false, {0, 1}},
      {"one item", {4}, false, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto cost = [&](int from, int to) {
      // Free ends leave the choice of the first and last item to the distances between the items.
      if (from == kNone || to == kNone) return CostPair{};
      return CostPair{0, std::fabs(c.xs[from] - c.xs[to])};
    };
    EXPECT_EQ(orderItems(static_cast<int>(c.xs.size()), cost, c.lockFirst), c.expected);
  }
}

TEST(OrderItems, TrimsOutweighDistance) {
  // Item 2 is far from 0 but the only way to avoid a trim is 0 -> 2 -> 1.
  const auto cost = [](int from, int to) {
    if (from == kNone || to == kNone) return CostPair{};
    if ((from == 0 && to == 1) || (from == 1 && to == 0)) return CostPair{1, 1};
    return CostPair{0, 50};
  };
  // The given order 0, 1, 2 costs one trim and 51 of distance, the expected one no trim and 100.
  const auto order = orderItems(3, cost, true);
  EXPECT_EQ(order, (std::vector<int>{0, 2, 1}));
}

FillRows rowsAt(double spacing, double stitch) {
  FillRows rows;
  rows.spacingMm = spacing;
  rows.stitchMm = stitch;
  return rows;
}

// Looks at segments only, so an empty list or runs of one point pass; the run count has to be
// checked separately.
bool allInside(const std::vector<Line>& runs, const Rings& rings) {
  const geometry::RegionIndex index(rings);
  for (const Line& run : runs) {
    for (std::size_t k = 1; k < run.size(); ++k) {
      if (!insideSegment(run[k - 1], run[k], index, 0.05)) return false;
    }
  }
  return true;
}

TEST(Serpentine, AUShapeAcrossItsArmsIsOneRun) {
  // Rows run across both arms of a U (opening upward); the bottom joins them.
  const Rings u = {{{0, 0}, {8, 0}, {8, 20}, {22, 20}, {22, 0}, {30, 0}, {30, 28}, {0, 28}}};
  SerpentineInfo info;
  SerpentineOptions o;
  o.info = &info;
  const auto runs = serpentineFill(u, rowsAt(0.4, 3), o);
  EXPECT_EQ(info.comps, 1);
  EXPECT_EQ(runs.size(), 1u);
  EXPECT_TRUE(allInside(runs, u));
}

TEST(Serpentine, TheComponentWithTheEndGoesLast) {
  const Rings two = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{20, 0}, {30, 0}, {30, 10}, {20, 10}}};
  SerpentineInfo info;
  SerpentineOptions o;
  // The end lies in the first square, so the square at x = 20 to 30 must be sewn first, against
  // the order of the input.
  o.endNear = Point{1, 1};
  o.info = &info;
  const auto runs = serpentineFill(two, rowsAt(0.5, 3), o);
  EXPECT_EQ(info.comps, 2);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_GE(runs.front().front().x, 20);
  EXPECT_LE(runs.back().back().x, 10);
  EXPECT_LT(runs.back().back().y, 1);
  // Naming the end component first while there are others gives nothing.
  o.firstComp = 0;
  EXPECT_TRUE(serpentineFill(two, rowsAt(0.5, 3), o).empty());
}

// Two squares with no way between them inside: two runs, unless a later
// object's area bridges the gap, when the travel goes through it.
TEST(Serpentine, TravelsThroughCoverCorridorsWhereNoWayInsideIsLeft) {
  const Rings two = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{20, 0}, {30, 0}, {30, 10}, {20, 10}}};
  const Rings bridge = {{{-3, -3}, {33, -3}, {33, 13}, {-3, 13}}};
  SerpentineOptions o;
  EXPECT_EQ(serpentineFill(two, rowsAt(0.5, 3), o).size(), 2u);
  CorridorRouter router({bridge}, 90);
  int asked = 0;
  // Counting the calls shows that the callback was really asked for a way; the router is captured
  // by reference and must outlive the fill call.
  o.corridor = [&](Point a, Point b) {
    ++asked;
    return router.route(a, b);
  };
  const auto runs = serpentineFill(two, rowsAt(0.5, 3), o);
  EXPECT_GE(asked, 1);
  ASSERT_EQ(runs.size(), 1u);
  // Every stitch lies in a square or in the bridge.
  const geometry::RegionIndex squares(two), cover(bridge);
  for (std::size_t k = 1; k < runs[0].size(); ++k) {
    // Testing midpoints catches a stitch that jumps over open ground between two covered ends; the
    // 0.3 mm allows for stitches just outside a square's edge.
    const Point mid = geometry::lerp(runs[0][k - 1], runs[0][k], 0.5);
    EXPECT_TRUE(squares.contains(mid) || squares.distance(mid) < 0.3 || cover.contains(mid)) << mid.x << ", " << mid.y;
  }
}

TEST(Serpentine, StartsAtTheSideNearestTheNeedle) {
  const Rings square = {{{0, 0}, {20, 0}, {20, 20}, {0, 20}}};
  // Three different corners are used, so a fill that begins at one fixed corner cannot pass.
  for (const Point start : {Point{0, 0}, Point{20, 20}, Point{20, 0}}) {
    SerpentineOptions o;
    o.startNear = start;
    const auto runs = serpentineFill(square, rowsAt(0.5, 3), o);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_LT(distance(runs.front().front(), start), 1);
  }
}

TEST(ShortcutTravel, StraightensAStaircaseButLeavesShortTravel) {
  Line stair;
  // The 24 points make 23 mm of unit steps from (0, 0) to (12, 11), while the straight chord is
  // about 16.3 mm.
  for (int k = 0; k < 12; ++k) {
    stair.push_back({k * 1.0, k * 1.0});
    stair.push_back({k + 1.0, k * 1.0});
  }
  const ShortcutTests open{};
  const Line shorter = shortcutTravel(stair, 3, open);
  EXPECT_LT(geometry::polylineLength(shorter, false), geometry::polylineLength(stair, false) - 1);
  EXPECT_EQ(shorter.front(), stair.front());
  EXPECT_EQ(shorter.back(), stair.back());
  // The first seven points are 6 mm of travel, which has to come back unchanged even though
  // nothing blocks a chord.
  const Line seven(stair.begin(), stair.begin() + 7);
  EXPECT_EQ(shortcutTravel(seven, 3, open), seven);
  // A chord that would cross the fill is refused.
  const ShortcutTests blocked{nullptr, [](Point, Point) { return true; }};
  EXPECT_EQ(shortcutTravel(stair, 3, blocked), stair);
}

TEST(TravelSeparator, MeasuresOnlyParallelTravelNearTheLine) {
  TravelSeparator sep;
  sep.record({0, 0}, {10, 0});
  struct Case {
    const char* name;
    Point a, b;
    double expected;
  };
  // The second case starts 5 mm before the recorded line, so only x = 0 to 5 counts. The cases at
  // 0.2 and 0.3 mm place the sideways limit between those two values.
  for (const Case& c : {Case{"on it", {2, 0}, {6, 0}, 4}, Case{"0.2 mm beside", {-5, 0.2}, {5, 0.2}, 5},
                        Case{"0.3 mm beside", {0, 0.3}, {10, 0.3}, 0}, Case{"across", {5, -5}, {5, 5}, 0},
                        Case{"too short", {1, 0}, {1.05, 0}, 0}}) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(sep.overlap(c.a, c.b), c.expected, 1e-9);
  }
}

}  // namespace
}  // namespace engine::stitch::fill

namespace engine::stitch::fill {
namespace {

Line lineAlongX(double from, double to, double step, double y = 0) {
  Line out;
  // The 1e-9 keeps the last point when repeated adding of the step lands slightly past the end.
  for (double x = from; x <= to + 1e-9; x += step) out.push_back({x, y});
  return out;
}

TEST(TravelSeparator, SpreadMovesTravelOffEarlierTravelOnly) {
  const Line again = lineAlongX(0, 20, 2);
  TravelSeparator onIt(nullptr, 4);
  onIt.record({0, 0}, {20, 0});
  const Line spread = onIt.spread(again);
  // A second separator holding just the first travel measures both lines against the same record.
  TravelSeparator earlier;
  earlier.record({0, 0}, {20, 0});
  EXPECT_LT(earlier.overlapLength(spread), earlier.overlapLength(again) - 10);
  EXPECT_EQ(spread.front(), again.front());
  EXPECT_EQ(spread.back(), again.back());
  for (std::size_t k = 1; k < spread.size(); ++k) EXPECT_LE(distance(spread[k - 1], spread[k]), 4 + 1e-9);

  TravelSeparator beside(nullptr, 4);
  beside.record({0, 0.3}, {20, 0.3});
  EXPECT_EQ(beside.spread(again), again);
  // Where no side is safe the travel stays on the earlier one.
  TravelSeparator walled([](Point a, Point b) { return a.y == 0 && b.y == 0; }, 4);
  walled.record({0, 0}, {20, 0});
  EXPECT_EQ(walled.spread(again), again);
}

TEST(StraightenRun, JoinsPointsOnALineUpToTheLength) {
  const Line dense = lineAlongX(0, 10, 0.5);
  // The steps are filled to the full 4 mm, and the last one takes the remaining 2 mm so that the
  // end point stays.
  EXPECT_EQ(straightenRun(dense, 4, nullptr), (Line{{0, 0}, {4, 0}, {8, 0}, {10, 0}}));
  // A bend of more than 0.3 mm keeps its corner.
  const Line bent = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 0}};
  // The limit of 10 exceeds the whole length, so it is the shape that keeps the points: (1, 0)
  // lies about 0.45 mm off the chord from (0, 0) to (2, 1).
  EXPECT_EQ(straightenRun(bent, 10, nullptr), (Line{{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 0}}));
}

}  // namespace
}  // namespace engine::stitch::fill
