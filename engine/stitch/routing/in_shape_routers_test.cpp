#include "engine/stitch/routing/in_shape_routers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/stitch/routing/route_test_shapes.h"
#include "engine/stitch/rows.h"

namespace engine::stitch {
namespace {

using test_shapes::kU;

void expectInside(const Line& route, const Rings& rings) {
  const geometry::RegionIndex index(rings);
  for (std::size_t i = 1; i < route.size(); ++i) {
    EXPECT_TRUE(insideSegment(route[i - 1], route[i], index)) << "leg " << i;
  }
}

TEST(InShapeRouters, EveryRouterGoesAroundTheGapOfAU) {
  const Point a{5, 25}, b{25, 25};
  VisibilityRouter visibility(kU);
  SkeletonRouter skeleton(kU);
  InShapeRouter inShape(kU);
  BorderAwareRouter borderAware(kU);
  CentreLineFirstRouter centreFirst(kU);
  const struct {
    const char* name;
    Route route;
  } cases[] = {
      {"visibility", visibility.route(a, b)},
      {"skeleton", skeleton.route(a, b)},
      {"in-shape", inShape.route(a, b)},
      {"border-aware", borderAware.route(a, b)},
      {"centre line first", centreFirst.route(a, b, 200)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.route);
    EXPECT_EQ(c.route->front(), a);
    EXPECT_EQ(c.route->back(), b);
    expectInside(*c.route, kU);
    EXPECT_GT(routeLength(*c.route), 40);  // around the gap, not across it
  }
  // The visibility route is the shortest way: over the two inner corners.
  EXPECT_NEAR(routeLength(*cases[0].route), 2 * std::sqrt(25.0 + 225.0) + 10, 1e-9);
}

// Round the gap of the U the centre lines are about 60 mm long, the way
// over the inner corners 41.6 mm. Within a limit the centre-line route
// wins and keeps to the middle of the arms; past it, the in-shape route.
TEST(InShapeRouters, CentreLineFirstWithinItsLimit) {
  const Point a{5, 25}, b{25, 25};
  const geometry::RegionIndex index(kU);
  const double overCorners = routeLength(*InShapeRouter(kU).route(a, b));
  const struct {
    double limit;
    double length;
    double clearance;
  } cases[] = {{200, 55, 4}, {45, overCorners, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    CentreLineFirstRouter router(kU);
    const Route r = router.route(a, b, c.limit);
    ASSERT_TRUE(r);
    expectInside(*r, kU);
    EXPECT_GE(routeLength(*r), c.length - 1e-9);
    double clearance = INFINITY;
    for (std::size_t i = 1; i + 1 < r->size(); ++i) clearance = std::min(clearance, index.distance((*r)[i]));
    EXPECT_GE(clearance, c.clearance);
  }
}

TEST(InShapeRouters, InsideSegmentsAreDirect) {
  InShapeRouter router(kU);
  EXPECT_EQ(router.route({2, 2}, {28, 5}), (Line{{2, 2}, {28, 5}}));
}

TEST(InShapeRouters, PointsOutsideFindNoWay) {
  VisibilityRouter visibility(kU);
  SkeletonRouter skeleton(kU);
  EXPECT_FALSE(visibility.route({15, 25}, {5, 25}));
  EXPECT_FALSE(skeleton.route({60, 60}, {5, 25}));
}

TEST(InShapeRouters, Thickness) {
  EXPECT_DOUBLE_EQ(shapeThickness({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}), 10);
  // A 20 x 20 square with a 10 x 10 hole: 4 x 300 / 120.
  EXPECT_DOUBLE_EQ(shapeThickness({{{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}}), 10);
  EXPECT_TRUE(std::isinf(shapeThickness({{{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}}})));
}

TEST(InShapeRouters, BorderAwareRoutesKeepOffTheBorderOfThickShapes) {
  // A 60 x 60 square with a 40 x 40 hole: a 10 mm wide frame, thick by
  // its area. The centre-line route would be too long a detour; the route
  // taken passes the hole, away from the outer ring.
  const Rings frame = {{{0, 0}, {60, 0}, {60, 60}, {0, 60}}, {{10, 10}, {50, 10}, {50, 50}, {10, 50}}};
  BorderAwareRouter router(frame);
  const Route r = router.route({5, 30}, {55, 30});
  ASSERT_TRUE(r);
  expectInside(*r, frame);
  EXPECT_FALSE(router.runsAlongBorder(*r));
  EXPECT_TRUE(router.runsAlongBorder({{0.2, 5}, {0.2, 55}}));
}

}  // namespace
}  // namespace engine::stitch
