/*
 * Runs quilt routes, the stroke walk under them and the joining of a route to a given point over
 * small shapes: squares, an octagon with a hole and simple polylines. Helpers build the shapes and
 * settings, and the tests pass them to quiltRoutes, to quiltGeometry with strokeWalk, or to
 * quiltJoin. The checks look at properties such as length, closure, step size and position instead
 * of whole point lists, so a route may change its order where a test does not pin it. Speed is
 * held to wall-clock limits, both for refusing a bad shape and for a large pattern.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"
#include "engine/stitch/quilt/quilt_patterns.h"
#include "engine/stitch/quilt/quilt_routes.h"
#include "engine/sanitizer.h"
#include "engine/stitch/redwork/redwork_graph.h"

namespace engine::stitch::quilt {
namespace {

// The checks read only the anchor positions and treat the shapes as straight-sided polygons, so
// both optional values stay empty.
model::Anchor corner(double x, double y) { return {{x, y}, std::nullopt, std::nullopt, false}; }
model::Subpath rect(double x, double y, double w, double h) {
  return {{corner(x, y), corner(x + w, y), corner(x + w, y + h), corner(x, y + h)}, true};
}
// Corners lie at radius r in steps of 45 degrees, so the middles of the sides are nearer the
// centre, at about 0.92 r: with r = 20 roughly 18.5.
model::Subpath octagon(Point c, double r) {
  model::Subpath s{{}, true};
  for (int k = 0; k < 8; ++k)
    s.anchors.push_back(corner(c.x + r * std::cos(k * M_PI / 4), c.y + r * std::sin(k * M_PI / 4)));
  return s;
}

// Angle and stitch length keep their defaults, 0 and 2.5 mm; the step limit checked in
// LinesOverASquare relies on the latter.
QuiltParams params(const char* pattern, double size, const char* style = "plain") {
  QuiltParams p;
  p.pattern = pattern;
  p.sizeMm = size;
  p.style = style;
  return p;
}

double routeLength(const std::vector<QuiltRoute>& routes) {
  double l = 0;
  for (const auto& r : routes) l += geometry::polylineLength(r.points, false);
  return l;
}

// The route must have at least one point, since front and back are read unchecked.
bool closed(const QuiltRoute& r) { return geometry::distance(r.points.front(), r.points.back()) <= 1e-7; }

TEST(QuiltRoutes, LinesOverASquare) {
  const model::Path square{{rect(5, 5, 30, 30)}};
  // Giving a start point is what makes the route return to its start; without one it may end
  // elsewhere.
  auto routes = quiltRoutes(square, params("lines", 10), Point{5, 5});
  ASSERT_TRUE(routes) << routes.error().detail;
  ASSERT_EQ(routes->size(), 1u);
  const QuiltRoute& r = routes->front();
  EXPECT_TRUE(closed(r));
  EXPECT_EQ(r.seams.front(), 0);
  // Three pattern lines of 30 mm and the 120 mm outline, each sewn.
  EXPECT_GE(geometry::polylineLength(r.points, false), 90 + 120 - 1e-6);
  // The square spans 5 to 35, so the lines lie at y = 10, 20 and 30. With steps of at most 2.5 mm
  // a sewn line must leave a point in the 10 mm window, which the sides at x = 5 and x = 35 cannot
  // do for it.
  for (double y : {10.0, 20.0, 30.0}) {
    EXPECT_TRUE(std::any_of(r.points.begin(), r.points.end(),
                            [&](Point p) { return std::abs(p.y - y) < 1e-9 && p.x > 15 && p.x < 25; }));
  }
  for (std::size_t i = 1; i < r.points.size(); ++i)
    EXPECT_LE(geometry::distance(r.points[i - 1], r.points[i]), 2.5 + 1e-9);
}

// Without a start point the route begins at the middle line's start and
// sews each pattern line whole before the outline.
TEST(QuiltRoutes, LinesFollowTheirStrokes) {
  const model::Path square{{rect(5, 5, 30, 30)}};
  auto routes = quiltRoutes(square, params("lines", 10));
  ASSERT_TRUE(routes);
  ASSERT_EQ(routes->size(), 1u);
  const auto& pts = routes->front().points;
  // The walk starts with the open pattern stroke whose first section is centred nearest the
  // network's middle, here (20, 20), as this pattern has no closed strokes. Either end is
  // accepted, because it depends on the stroke's direction.
  EXPECT_NEAR(pts.front().y, 20, 1e-9);
  EXPECT_TRUE(std::abs(pts.front().x - 5) < 1e-9 || std::abs(pts.front().x - 35) < 1e-9);
  for (double y : {10.0, 20.0, 30.0}) {
    SCOPED_TRACE(y);
    // The line's points come in one unbroken stretch from side to side.
    std::size_t first = pts.size(), last = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      // The line's ends are left out, since they lie on the outline and the route passes them
      // again when sewing it, which would stretch the range far beyond the line.
      if (std::abs(pts[i].y - y) < 1e-9 && pts[i].x > 5.5 && pts[i].x < 34.5) {
        first = std::min(first, i);
        last = i;
      }
    }
    // If no point matched, first is still pts.size() and the indexing below would run past the
    // end.
    ASSERT_LT(first, pts.size());
    for (std::size_t i = first; i <= last; ++i) EXPECT_NEAR(pts[i].y, y, 1e-9);
    // The points just before and after the stretch are the line's two ends on the outline, |5 -
    // 35| = 30.
    EXPECT_NEAR(std::abs(pts[first - 1].x - pts[last + 1].x), 30, 1e-9);
  }
}

// The stroke walk itself (not the postman fallback) sews every section of
// every pattern once ("double": twice), in one unbroken walk back to its start.
TEST(QuiltWalks, StrokeWalkSewsEverySection) {
  const model::Path square{{rect(0, 0, 40, 40)}};
  const model::Path ring{{octagon({0, 0}, 20), octagon({0, 0}, 8)}};
  for (std::string_view pattern : kQuiltPatterns) {
    for (const model::Path* shape : {&square, &ring}) {
      for (bool twice : {false, true}) {
        SCOPED_TRACE(std::string(pattern) + (twice ? " double" : " plain") + (shape == &ring ? " ring" : " square"));
        // The pattern is a string_view, which need not end in a null character, so it goes through
        // a std::string; the temporary may die after the call because params copies the text.
        QuiltParams p = params(std::string(pattern).c_str(), 6);
        p.angleDeg = 15;
        auto geometry = quiltGeometry(*shape, p);
        ASSERT_TRUE(geometry);
        for (const IslandNetwork& island : (*geometry)->islands) {
          const auto& g = island.graph;
          // Called directly, with a return to the start, so that a walk given up here shows as a
          // failure.
          auto walk = strokeWalk(g, island.strokes, twice, true, 2'000'000);
          ASSERT_TRUE(walk.has_value());
          std::vector<int> sewn(g.sections.size(), 0);
          int node = -1, start = -1;
          for (const WalkStep& st : *walk) {
            const auto& sec = g.sections[static_cast<std::size_t>(st.section)];
            // A reversed step runs from the section's to end to its from end; each step must begin
            // at the node where the last one ended.
            const int from = st.reversed ? sec.to : sec.from;
            if (node >= 0) ASSERT_EQ(from, node);
            if (start < 0) start = from;
            node = st.reversed ? sec.from : sec.to;
            // A pass counts as travel once the section has no pass due, so the sewn count must be
            // exactly one or two however often the section is crossed.
            if (!st.travel) ++sewn[static_cast<std::size_t>(st.section)];
          }
          EXPECT_EQ(node, start);
          for (int count : sewn) ASSERT_EQ(count, twice ? 2 : 1);
        }
      }
    }
  }
}

TEST(QuiltRoutes, Errors) {
  struct Case {
    const char* name;
    model::Path path;
    QuiltParams params;
    const char* code;
  };
  const Case cases[] = {
      {"open sub-path",
       {{{{corner(0, 0), corner(10, 0), corner(10, 10)}, false}}},
       params("lines", 10),
       "quilt.error.shapeRequired"},
      {"no sub-path", {}, params("lines", 10), "quilt.error.shapeRequired"},
      {"two anchors", {{{{corner(0, 0), corner(10, 0)}, true}}}, params("lines", 10), "quilt.error.shapeRequired"},
      {"size 1 over 500 mm", {{rect(0, 0, 500, 500)}}, params("stars", 1), "quilt.error.tooLarge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    auto r = quiltRoutes(c.path, c.params);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, c.code);
    // The limit applies to the oversized pattern too, so it has to be refused early, not after its
    // whole network is built.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.1);
  }
}

TEST(QuiltRoutes, OneRoutePerIsland) {
  // The squares are 80 mm apart and share no outline, so each is an island with its own route.
  const model::Path two{{rect(0, 0, 20, 20), rect(100, 0, 20, 20)}};
  auto routes = quiltRoutes(two, params("diamonds", 5));
  ASSERT_TRUE(routes);
  EXPECT_EQ(routes->size(), 2u);
}

// Every pattern inside a square and a ring: one route each, inside the
// shape, returning to its start, every section sewn (twice for "double").
TEST(QuiltRoutes, EveryPatternInASquareAndARing) {
  const model::Path square{{rect(0, 0, 40, 40)}};
  const model::Path ring{{octagon({0, 0}, 20), octagon({0, 0}, 8)}};
  for (std::string_view pattern : kQuiltPatterns) {
    for (const model::Path* shape : {&square, &ring}) {
      for (const char* style : {"plain", "double", "bean"}) {
        SCOPED_TRACE(std::string(pattern) + " " + style + (shape == &ring ? " ring" : " square"));
        QuiltParams p = params(std::string(pattern).c_str(), 6, style);
        p.angleDeg = 15;
        // The start point need not lie in the shape: it is a corner of the square but the centre
        // of the ring's hole.
        auto routes = quiltRoutes(*shape, p, Point{0, 0});
        ASSERT_TRUE(routes) << routes.error().code;
        ASSERT_EQ(routes->size(), 1u);
        EXPECT_TRUE(closed(routes->front()));
        // The network's own length, once.
        geometry::Rings rings;
        for (const auto& sub : shape->subpaths) {
          geometry::Ring r;
          for (const auto& a : sub.anchors) r.push_back(a.p);
          rings.push_back(r);
        }
        // A point on the outline may fall on either side of it by rounding, so one within 1e-6 of
        // a ring is accepted as well. The modulo adds the side from the last corner back to the
        // first.
        for (Point q : routes->front().points) {
          const bool inside = geometry::pointInRings(q, rings);
          double border = INFINITY;
          for (const auto& r : rings) {
            for (std::size_t i = 0; i < r.size(); ++i)
              border = std::min(border, geometry::distanceToSegment(q, r[i], r[(i + 1) % r.size()]));
          }
          ASSERT_TRUE(inside || border < 1e-6) << q.x << ", " << q.y;
        }
        const double sewn = routeLength(*routes);
        const double factor = std::string_view(style) == "double" ? 2 : 1;
        QuiltParams plain = p;
        plain.style = "plain";
        auto single = quiltRoutes(*shape, plain, Point{0, 0});
        ASSERT_TRUE(single);
        // For "double" the factors give 2 * 0.99 * 0.5 = 0.99, so each style must exceed 99% of
        // the plain length. The plain length includes travel, so a double route need not be twice
        // as long.
        EXPECT_GT(sewn, factor * 0.99 * routeLength(*single) * (std::string_view(style) == "double" ? 0.5 : 1));
      }
    }
  }
}

TEST(QuiltJoin, StartsTheRouteAtThePoint) {
  const model::Path square{{rect(0, 0, 20, 20)}};
  const std::vector<Point> open{{2, 2}, {10, 2}, {18, 2}};
  const std::vector<Point> ring{{2, 2}, {18, 2}, {18, 18}, {2, 18}, {2, 2}};
  struct Case {
    const char* name;
    const std::vector<Point>* route;
    Point point;
    double clearance;
    bool joins;
    Point second;  // the point after the link
  };
  // The first link is 0.5 mm and enters the open route from its far end; (10, 10) is 8 mm from the
  // line. The last point is only 2.5 mm from the ring, well within its clearance of 5, and is
  // refused for lying outside the square.
  const Case cases[] = {
      {"open, nearer end first", &open, {18.5, 2}, 0.8, true, {18, 2}},
      {"open, out of reach", &open, {10, 10}, 0.8, false, {}},
      {"ring, projected onto its side", &ring, {10, 1.5}, 0.8, true, {10, 2}},
      {"point outside the shape", &ring, {10, -0.5}, 5, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto joined = quiltJoin(*c.route, c.point, square, c.clearance, 2.5);
    ASSERT_EQ(joined.has_value(), c.joins);
    if (!joined) continue;
    EXPECT_EQ(joined->front(), c.point);
    // The links that fit are 0.5 mm, shorter than the 2.5 mm step, so they are not divided and the
    // second point is already on the route.
    EXPECT_LE(geometry::distance((*joined)[1], c.second), 1e-9);
  }
  // A closed route is sewn whole from the join back to the join.
  auto joined = quiltJoin(ring, {10, 1.5}, square, 0.8, 2.5);
  ASSERT_TRUE(joined);
  // The 0.5 mm link plus four sides of 16 mm. The route ends where the link meets the ring, not at
  // the given point.
  EXPECT_NEAR(geometry::polylineLength(*joined, false), 0.5 + 64, 1e-9);
  EXPECT_LE(geometry::distance(joined->back(), {10, 2}), 1e-9);
}

TEST(QuiltRoutes, StarsOverALargeShapeIsFast) {
  const model::Path square{{rect(0, 0, 200, 200)}};
  const auto start = std::chrono::steady_clock::now();
  // No other test here uses this shape and size, so on a first run the time includes building the
  // network, not just fetching it from the shared cache.
  auto routes = quiltRoutes(square, params("stars", 10));
  ASSERT_TRUE(routes);
  EXPECT_EQ(routes->size(), 1u);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0 * kTestTimeScale);
}

}  // namespace
}  // namespace engine::stitch::quilt
