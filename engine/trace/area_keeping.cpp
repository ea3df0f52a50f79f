#include "engine/trace/area_keeping.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/cubic.h"
#include "engine/geometry/flatten.h"

namespace engine::trace {

namespace {

using geometry::cross;
using geometry::Point;

// Twice the signed area of the polygon (closed implicitly).
double twiceArea(const std::vector<Point>& ring) {
  double sum = 0;
  for (std::size_t i = 0, n = ring.size(); i < n; ++i) sum += cross(ring[i], ring[(i + 1) % n]);
  return sum;
}

// The integral of x dy - y dx along the anchors' curve, exact for cubics
// (a straight segment gives p0 x p3), closing segment included when closed.
double twiceCurveArea(const model::Subpath& s) {
  double sum = 0;
  const std::size_t n = s.anchors.size(), segments = s.closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const geometry::Cubic c = geometry::segmentCubic(s.anchors[i], s.anchors[(i + 1) % n]);
    sum += (6 * cross(c.p0, c.p1) + 3 * cross(c.p0, c.p2) + cross(c.p0, c.p3) + 3 * cross(c.p1, c.p2) +
            3 * cross(c.p1, c.p3) + 6 * cross(c.p2, c.p3)) /
           10;
  }
  return sum;
}

// Twice the signed area between the traced curve and the original: for an
// open piece the region along the curve and back along the original.
double twiceDeviation(const model::Subpath& traced, const std::vector<Point>& original, bool closed) {
  if (closed) return twiceCurveArea(traced) - twiceArea(original);
  double back = 0;
  for (std::size_t i = original.size() - 1; i > 0; --i) back += cross(original[i], original[i - 1]);
  return twiceCurveArea(traced) + back;
}

Point shifted(Point p, Point by, double t) { return {p.x + by.x * t, p.y + by.y * t}; }

}  // namespace

void keepArea(model::Subpath& traced, const std::vector<Point>& original, bool closed, double tolerance) {
  auto& anchors = traced.anchors;
  const std::size_t n = anchors.size();
  const std::size_t first = closed ? 0 : 1, last = closed ? n : n - 1;
  if (!(tolerance > 0) || n < 3 || original.size() < 3 || first >= last) return;
  // Each moving anchor's left normal, across the chord of its neighbours.
  std::vector<Point> normals(n, Point{0, 0});
  for (std::size_t i = first; i < last; ++i) {
    const Point prev = anchors[(i + n - 1) % n].p, next = anchors[(i + 1) % n].p;
    const double dx = next.x - prev.x, dy = next.y - prev.y, length = std::sqrt(dx * dx + dy * dy);
    if (length > 1e-12) normals[i] = {-dy / length, dx / length};
  }
  const auto moved = [&](double t) {
    model::Subpath out = traced;
    for (std::size_t i = first; i < last; ++i) {
      model::Anchor& a = out.anchors[i];
      a.p = shifted(a.p, normals[i], t);
      if (a.hIn) a.hIn = shifted(*a.hIn, normals[i], t);
      if (a.hOut) a.hOut = shifted(*a.hOut, normals[i], t);
    }
    return out;
  };
  // The deviation is close to linear in the shift: one probe gives its slope.
  const double probe = tolerance / 4;
  const double now = twiceDeviation(traced, original, closed);
  const double slope = (twiceDeviation(moved(probe), original, closed) - now) / probe;
  if (!(std::fabs(slope) > 1e-12)) return;
  const double t = std::clamp(-now / slope, -tolerance / 2, tolerance / 2);
  traced = moved(t);
}

}  // namespace engine::trace
