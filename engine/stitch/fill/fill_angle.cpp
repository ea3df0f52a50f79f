/*
 * Picks one row direction from three sources in falling priority, a guide, the angle lines, then
 * angleDeg, and falls through to the next when a source does not apply or yields no direction.
 */
#include "engine/stitch/fill/fill_angle.h"

#include <cmath>

#include "engine/geometry/affine.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"

namespace engine::stitch::fill {

namespace {

using geometry::Point;

constexpr double kGuideFrom = 0.45;
constexpr double kGuideTo = 0.55;

// The point at arc length s along the polyline.
Point pointAtLength(const std::vector<Point>& line, double s) {
  for (std::size_t k = 1; k < line.size(); ++k) {
    const double len = geometry::distance(line[k - 1], line[k]);
    // The len > 0 test skips repeated points, which would otherwise give 0 / 0 when s is 0.
    if (s <= len && len > 0) return geometry::lerp(line[k - 1], line[k], s / len);
    s -= len;
  }
  return line.back();
}

double directionDeg(Point from, Point to) { return -geometry::radToDeg(num::atan2(to.y - from.y, to.x - from.x)); }

}  // namespace

std::optional<double> guideDirection(const std::vector<Point>& guide) {
  if (guide.size() < 2) return std::nullopt;
  const double total = geometry::polylineLength(guide, false);
  if (!(total > 0)) return std::nullopt;
  const Point a = pointAtLength(guide, kGuideFrom * total), b = pointAtLength(guide, kGuideTo * total);
  if (a == b) return std::nullopt;
  return directionDeg(a, b);
}

double effectiveFillAngle(const FillParams& p) {
  if (guideApplies(p)) {
    if (const auto d = guideDirection(p.guideCurve)) return *d + (p.guideAcross ? 90 : 0);
  }
  if (angleLinesApply(p)) {
    double s = 0, c = 0;
    for (const AngleLine& line : p.fillAngleLines) {
      // A line has no front or back, so angles are doubled before summing and the mean is halved:
      // 10 and 170 degrees become 20 and 340, whose sum points to 0, where a plain mean would give
      // 90.
      const double twice = 2 * geometry::degToRad(directionDeg(line.start, line.end));
      s += num::sin(twice);
      c += num::cos(twice);
    }
    if (s == 0 && c == 0) return p.angleDeg;
    return geometry::radToDeg(num::atan2(s, c)) / 2;
  }
  return p.angleDeg;
}

}  // namespace engine::stitch::fill
