#include "engine/stitch/routing/run_joining.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/stitch/routing/route_test_shapes.h"

namespace engine::stitch {
namespace {

using test_shapes::kU;

// Every point of the input appears in the output.
void expectEveryPoint(const std::vector<Line>& in, const std::vector<Line>& out) {
  std::set<std::pair<double, double>> have;
  for (const Line& l : out) {
    for (const Point& p : l) have.insert({p.x, p.y});
  }
  for (const Line& l : in) {
    for (const Point& p : l) EXPECT_TRUE(have.count({p.x, p.y})) << p.x << "," << p.y;
  }
}

TEST(ChainRuns, WalksANetworkAsOneRun) {
  const struct {
    const char* name;
    std::vector<Line> runs;
    std::size_t expected;
  } cases[] = {
      {"a path in scrambled order and directions", {{{2, 0}, {3, 0}}, {{1, 0}, {0, 0}}, {{1, 0.3}, {2, 0}}}, 1},
      // Four odd ends: the walk goes back over a spoke to reach the rest.
      {"a cross of four spokes", {{{0, 0}, {5, 0}}, {{0, 0}, {-5, 0}}, {{0, 0}, {0, 5}}, {{0, 0}, {0, -5}}}, 1},
      {"two pieces", {{{0, 0}, {1, 0}}, {{10, 0}, {11, 0}}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = chainRuns(c.runs);
    EXPECT_EQ(out.size(), c.expected);
    expectEveryPoint(c.runs, out);
  }
}

TEST(ChainRuns, ClosedRunsStayApartAndComeLast) {
  const Line ring = {{0, 0}, {4, 0}, {4, 4}, {0.1, 0.1}};
  const auto out = chainRuns({ring, {{10, 0}, {12, 0}}});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1], ring);
}

JoinParams linksUpTo(double maxLen, bool keepOrder = false, RouteFn router = {}) {
  JoinParams p;
  p.maxLen = maxLen;
  p.keepOrder = keepOrder;
  p.router = std::move(router);
  return p;
}

// Rows on both arms of the U, in alternating order.
std::vector<Line> armRows() {
  std::vector<Line> rows;
  for (int k = 0; k < 4; ++k) {
    const double y = 14 + 4 * k;
    rows.push_back({{1, y}, {9, y}});
    rows.push_back({{21, y}, {29, y}});
  }
  return rows;
}

TEST(JoinRunsInside, LinksStayInsideTheShape) {
  const auto rows = armRows();
  // Short links: each arm becomes one run; nothing links across the gap.
  const auto arms = joinRunsInside(rows, kU, linksUpTo(6));
  ASSERT_EQ(arms.size(), 2u);
  for (const Line& l : arms) {
    const bool left = l.front().x < 15;
    for (const Point& p : l) EXPECT_EQ(p.x < 15, left);
  }
  expectEveryPoint(rows, arms);
  // Kept in order, no two consecutive rows link: nothing is joined.
  EXPECT_EQ(joinRunsInside(rows, kU, linksUpTo(6, true)).size(), rows.size());
  // Links long enough to go round the bottom of the U join everything.
  const auto all = joinRunsInside(rows, kU, linksUpTo(60));
  ASSERT_EQ(all.size(), 1u);
  for (std::size_t i = 1; i < all[0].size(); ++i) {
    EXPECT_LE(geometry::distance(all[0][i - 1], all[0][i]), 8 + 1e-9);  // row stitches or link steps
  }
}

TEST(JoinRunsInside, TheSearchIsBudgeted) {
  // 600 runs close together whose router refuses every link: the splice
  // search gives up within its budgets and keeps the runs as they are.
  std::size_t calls = 0;
  const RouteFn refusing = [&](Point, Point) -> Route {
    ++calls;
    return std::nullopt;
  };
  std::vector<Line> runs;
  for (int k = 0; k < 600; ++k) runs.push_back({{k * 0.01, 0}, {k * 0.01, 1}});
  const auto out = joinRunsInside(runs, {}, linksUpTo(6, false, refusing));
  EXPECT_LE(calls, kMaxJoinRouterCalls);
  EXPECT_EQ(out, runs);
}

}  // namespace
}  // namespace engine::stitch
