#include "engine/stitch/routing/ring_router.h"

#include <gtest/gtest.h>

#include "engine/stitch/routing/route_test_shapes.h"

namespace engine::stitch {
namespace {

using test_shapes::kU;

std::shared_ptr<RingRouter> routerOf(const std::vector<Rings>& sets) {
  auto r = RingRouter::create(sets);
  EXPECT_TRUE(r) << (r ? "" : r.error().detail);
  return *r;
}

void expectSafe(RingRouter& router, const Line& route) {
  for (std::size_t i = 1; i < route.size(); ++i) EXPECT_TRUE(router.safeSegment(route[i - 1], route[i])) << "leg " << i;
}

TEST(RingRouter, ConnectsAroundTheGapKeepingTheMargin) {
  auto router = routerOf({kU});
  const Route r = router->connect({5, 25}, {25, 25});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->front(), (Point{5, 25}));
  EXPECT_EQ(r->back(), (Point{25, 25}));
  expectSafe(*router, *r);
}

TEST(RingRouter, RefusesFarAndUnsafeEnds) {
  auto router = routerOf({{{{0, 0}, {3000, 0}, {3000, 10}, {0, 10}}}});
  EXPECT_FALSE(router->connect({1, 5}, {2501, 5}));  // 2,500 mm apart
  EXPECT_FALSE(router->connect({1, 0.1}, {20, 5}));  // closer to the border than the margin
  EXPECT_TRUE(router->connect({1, 5}, {1999, 5}));
}

TEST(RingRouter, ProjectsBorderPointsInsideByTheMargin) {
  auto router = routerOf({kU});
  const auto p = router->project({15, 0});
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->x, 15, 1e-9);
  EXPECT_NEAR(p->y, kRingMarginMm + kRingCandidateExtraMm, 1e-9);
  EXPECT_FALSE(router->project({15, -5}));  // more than 0.7 mm from every edge
}

TEST(RingRouter, UnitesSetsAndRefusesDegenerateRings) {
  // Two overlapping squares: a route from one into the other stays inside their union.
  auto router = routerOf({{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, {{{8, 8}, {20, 8}, {20, 20}, {8, 20}}}});
  const Route r = router->connect({2, 2}, {18, 18});
  ASSERT_TRUE(r);
  expectSafe(*router, *r);
  EXPECT_FALSE(RingRouter::create({{{{0, 0}, {1, 1}}}}));
}

TEST(RingRouter, KeepMovesRunsInsideAndJoinsThroughTheRouter) {
  auto router = routerOf({kU});
  // A run along the bottom border is moved inside, with steps of at most 4 mm.
  const auto kept = router->keep({{{0, 0}, {30, 0}}});
  ASSERT_EQ(kept.size(), 1u);
  for (const Point& p : kept[0]) EXPECT_TRUE(router->safePoint(p));
  for (std::size_t i = 1; i < kept[0].size(); ++i) EXPECT_LE(geometry::distance(kept[0][i - 1], kept[0][i]), 4 + 1e-9);

  // Runs on both arms and a cover run starting at the border join into one run.
  const std::vector<Line> runs = {{{2, 28}, {8, 28}}, {{22, 28}, {28, 28}}};
  const std::vector<Line> cover = {{{30, 5}, {25, 5}, {5, 5}}};
  const auto joined = joinThroughRouter(runs, cover, *router);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].front(), (Point{2, 28}));
  EXPECT_EQ(joined[0].back(), (Point{5, 5}));
}

}  // namespace
}  // namespace engine::stitch
