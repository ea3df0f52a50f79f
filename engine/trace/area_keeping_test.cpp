/*
 * Checks that shifting the anchors of a smoothed trace restores the area of the pixel outline it
 * was made from. A circle snapped to a grid serves as outline, is simplified and smoothed, and
 * then goes through keepArea as a closed ring and as an open arc. Areas are measured on finely
 * flattened curves, independently of the cubic formula in the implementation.
 */
#include "engine/trace/area_keeping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/trace/smooth_polyline.h"

namespace engine::trace {
namespace {

using geometry::Point;

// Shoelace sum; the modulo adds the closing edge, so the ring must not need a repeated first
// point.
double twiceArea(const std::vector<Point>& ring) {
  double sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point a = ring[i], b = ring[(i + 1) % ring.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum;
}

// A staircase-like outline: a circle of radius r sampled every half pixel
// (0.05 mm) with points rounded to the half-pixel grid, as marching squares
// gives it.
std::vector<Point> gridCircle(double r, double fromDeg, double toDeg) {
  std::vector<Point> out;
  // A full circle of radius 3 is 18.85 long, which gives 377 steps.
  const int steps = static_cast<int>(std::ceil(r * (toDeg - fromDeg) * std::numbers::pi / 180 / 0.05));
  for (int i = 0; i <= steps; ++i) {
    const double a = (fromDeg + (toDeg - fromDeg) * i / steps) * std::numbers::pi / 180;
    const Point p{std::round(r * std::cos(a) / 0.05) * 0.05, std::round(r * std::sin(a) / 0.05) * 0.05};
    // Neighbouring samples often round to the same grid point; dropping repeats avoids zero-length
    // edges.
    if (out.empty() || p.x != out.back().x || p.y != out.back().y) out.push_back(p);
  }
  return out;
}

TEST(AreaKeeping, SimplifiedAndSmoothedDiscKeepsItsArea) {
  std::vector<Point> ring = gridCircle(3, 0, 360);
  ring.pop_back();  // the repeated first point
  const double tolerance = 0.1;
  model::Subpath traced = smoothPolyline(geometry::simplifyRing(ring, tolerance), true, 0.15);
  const auto area = [](const model::Subpath& s) { return twiceArea(geometry::flattenSubpath(s, 0.001)) / 2; };
  const double original = twiceArea(ring) / 2, before = area(traced);
  keepArea(traced, ring, true, tolerance);
  const double after = area(traced);
  // Without a clear error beforehand, the next check could pass even if keepArea did nothing.
  EXPECT_GT(std::fabs(before - original) / original, 0.005) << "the fixture shows the fault";
  EXPECT_LT(std::fabs(after - original) / original, 0.001) << before << " -> " << after << " of " << original;
}

TEST(AreaKeeping, OpenPieceKeepsItsEndsAndMovesAtMostHalfTheTolerance) {
  const std::vector<Point> arc = gridCircle(3, 0, 120);
  const double tolerance = 0.1;
  const model::Subpath start = smoothPolyline(geometry::simplify(arc, tolerance), false, 0.15);
  model::Subpath traced = start;
  keepArea(traced, arc, false, tolerance);
  ASSERT_EQ(traced.anchors.size(), start.anchors.size());
  EXPECT_EQ(traced.anchors.front(), start.anchors.front());
  EXPECT_EQ(traced.anchors.back(), start.anchors.back());
  for (std::size_t i = 0; i < traced.anchors.size(); ++i) {
    const Point a = traced.anchors[i].p, b = start.anchors[i].p;
    EXPECT_LE(std::hypot(a.x - b.x, a.y - b.y), tolerance / 2 + 1e-12);
  }
  // The piece now encloses with the arc no area.
  std::vector<Point> between = geometry::flattenSubpath(traced, 0.001);
  // Out along the curve and back along the arc makes one loop, in which signed lobes on either
  // side cancel.
  between.insert(between.end(), arc.rbegin(), arc.rend());
  EXPECT_LT(std::fabs(twiceArea(between) / 2), 0.002);
  // Too few anchors or no tolerance: nothing moves.
  model::Subpath line = smoothPolyline({{0, 0}, {1, 0}}, false, 0.15);
  const model::Subpath same = line;
  // Two anchors are both fixed ends, so nothing can move.
  keepArea(line, {{0, 0}, {0.5, 0.2}, {1, 0}}, false, tolerance);
  keepArea(traced, arc, false, 0);
  EXPECT_EQ(line, same);
}

}  // namespace
}  // namespace engine::trace
