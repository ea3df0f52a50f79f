// Cut-line contours: distance, holes, lines, rounding and the smallest rings.
#include "engine/geometry/contour.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/affine.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"

namespace engine::geometry {
namespace {

model::Anchor corner(double x, double y) { return {{x, y}, std::nullopt, std::nullopt, false}; }

model::Subpath rect(double x, double y, double w, double h) {
  return {{corner(x, y), corner(x + w, y), corner(x + w, y + h), corner(x, y + h)}, true};
}

model::Subpath line(Point a, Point b) { return {{corner(a.x, a.y), corner(b.x, b.y)}, false}; }

Rings ringsOf(const model::Path& path) { return pathRings(path, 0.05); }

double areaOf(const model::Path& path) {
  double area = 0;
  for (const Ring& r : ringsOf(path)) area += signedArea(r);
  return area;
}

// Distance from p to the square [0, 10]².
double distanceToSquare(Point p) {
  const double dx = std::max({0.0, -p.x, p.x - 10}), dy = std::max({0.0, -p.y, p.y - 10});
  return std::hypot(dx, dy);
}

model::Path contour(const model::Path& source, double d, double smoothing, bool final = true) {
  auto result = contourPath(source, {d, smoothing, final});
  EXPECT_TRUE(result) << result.error().code;
  EXPECT_TRUE(result->has_value());
  return result->value_or(model::Path{});
}

TEST(ContourPath, KeepsTheDistanceAroundASquareInBothQualities) {
  for (bool final : {false, true}) {
    SCOPED_TRACE(final ? "final" : "preview");
    const model::Path out = contour({{rect(0, 0, 10, 10)}}, 4, 0, final);
    ASSERT_EQ(out.subpaths.size(), 1u);
    // 100 + 4 sides x 40 + a 4 mm disc, the arcs a little inside the circle.
    // Within 3 %: the smooth anchors' handles bow the straight sides a little.
    EXPECT_NEAR(areaOf(out), 100 + 160 + kPi * 16, 0.03 * 310);
    for (const auto& a : out.subpaths[0].anchors) EXPECT_NEAR(distanceToSquare(a.p), 4, 0.1);
  }
}

// Smoothing 0 leaves the grown corners as the 15-degree arcs: no anchor of the
// rounded corners turns as sharply as a corner anchor would.
TEST(ContourPath, SmoothingZeroKeepsTheArcSteps) {
  const model::Path out = contour({{rect(0, 0, 10, 10)}}, 4, 0);
  const auto& anchors = out.subpaths[0].anchors;
  const std::size_t n = anchors.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point prev = anchors[(i + n - 1) % n].p, p = anchors[i].p, next = anchors[(i + 1) % n].p;
    EXPECT_LE(turnDegrees(p - prev, next - p), 35) << i;
    EXPECT_TRUE(anchors[i].smooth) << i;
  }
}

// An L-shape has one inner corner, at (10, 10); its contour's inner corner lies
// at (12, 12). Sharp, an anchor sits on it; rounded with r = 2, the outline
// passes r (sqrt 2 - 1) = 0.83 mm away.
TEST(ContourPath, SmoothingRoundsInnerCorners) {
  const model::Path l{
      {{{corner(0, 0), corner(30, 0), corner(30, 10), corner(10, 10), corner(10, 30), corner(0, 30)}, true}}};
  const auto nearest = [](const model::Path& out) {
    double best = INFINITY;
    for (const Ring& r : ringsOf(out)) {
      for (const Point& p : r) best = std::min(best, distance(p, {12, 12}));
    }
    return best;
  };
  EXPECT_LT(nearest(contour(l, 2, 0)), 0.1);
  EXPECT_NEAR(nearest(contour(l, 2, 10)), 0.83, 0.15);
}

TEST(ContourPath, IgnoresHoles) {
  const double outer = areaOf(contour({{rect(0, 0, 20, 20)}}, 2, 0));
  const model::Path holed = contour({{rect(0, 0, 20, 20), rect(5, 5, 10, 10)}}, 2, 0);
  EXPECT_EQ(holed.subpaths.size(), 1u);
  EXPECT_NEAR(areaOf(holed), outer, 0.03 * outer);
}

TEST(ContourPath, LinesBecomeCapsules) {
  const model::Path out = contour({{line({0, 0}, {20, 0})}}, 1, 0);
  EXPECT_NEAR(areaOf(out), 40 + kPi, 0.03 * 43.2);
}

TEST(ContourPath, NothingForEmptySourcesAndRingsUnderFiveSquareMillimetres) {
  struct Case {
    const char* name;
    model::Path source;
    double d;
  };
  const Case cases[] = {
      {"no sub-paths", {}, 4},
      {"a short line, 0.9 mm² around it", {{line({0, 0}, {0.1, 0})}}, 0.5},
      {"a zero distance", {{rect(0, 0, 10, 10)}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = contourPath(c.source, {c.d, 4, true});
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->has_value());
  }
}

TEST(ContourPath, SeparateShapesGiveSeparateOutlines) {
  const model::Path out = contour({{rect(0, 0, 10, 10), rect(40, 0, 10, 10)}}, 2, 4);
  EXPECT_EQ(out.subpaths.size(), 2u);
}

}  // namespace
}  // namespace engine::geometry
