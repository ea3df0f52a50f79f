/*
 * Starts with every point as a corner anchor, then gives handles to those that pass the length and
 * angle tests, so each early exit leaves valid corners.
 */
#include "engine/trace/smooth_polyline.h"

#include <algorithm>

#include "engine/geometry/affine.h"
#include "engine/geometry/numeric.h"
#include "engine/model/corner_anchor.h"

namespace engine::trace {

using geometry::Point;

model::Subpath smoothPolyline(const std::vector<Point>& pts, bool closed, double s, double cornerDeg) {
  model::Subpath sub;
  sub.closed = closed;
  const std::size_t n = pts.size();
  for (const Point& p : pts) sub.anchors.push_back(model::cornerAnchor(p));
  if (s <= 0 || n < 3) return sub;
  const double cornerCos = num::cos(geometry::degToRad(cornerDeg));
  for (std::size_t i = 0; i < n; ++i) {
    if (!closed && (i == 0 || i + 1 == n)) continue;
    // Adding n before subtracting 1 keeps the unsigned index from wrapping at i = 0.
    const Point prev = pts[(i + n - 1) % n], next = pts[(i + 1) % n];
    const Point a = pts[i] - prev, b = next - pts[i];
    const double la = geometry::length(a), lb = geometry::length(b);
    if (la <= 1e-9 || lb <= 1e-9) continue;
    // The dot product is la * lb * cos(turn). At 60 degrees the limit is 0.5: a 45 degree turn
    // (0.71) is smoothed, a 90 degree one (0) stays a corner.
    if (dot(a, b) < cornerCos * la * lb) continue;  // turns by more than the corner angle
    const Point chord = next - prev;
    const double d = geometry::length(chord);
    if (d < 1e-9) continue;
    const Point dir = chord * (1 / d);
    model::Anchor& anchor = sub.anchors[i];
    // The cap of a third keeps the two handles on one segment from overlapping.
    anchor.hIn = pts[i] - dir * std::min(s * d, la / 3);
    anchor.hOut = pts[i] + dir * std::min(s * d, lb / 3);
    anchor.smooth = true;
  }
  return sub;
}

}  // namespace engine::trace
