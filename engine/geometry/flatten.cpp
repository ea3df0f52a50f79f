/*
 * Walks a sub-path segment by segment, pushing the ends of straight ones directly and passing
 * curves to flattenCubic. pathRings and pathPolylines build on that list, and pathBounds on
 * pathRings; anchorBounds reads anchors and handles without flattening.
 */
#include "engine/geometry/flatten.h"

namespace engine::geometry {

Cubic segmentCubic(const Anchor& a, const Anchor& b) { return {a.p, a.hOut.value_or(a.p), b.hIn.value_or(b.p), b.p}; }

bool segmentIsStraight(const Anchor& a, const Anchor& b) { return !a.hOut && !b.hIn; }

std::vector<Point> flattenSubpath(const Subpath& sub, double tolerance) {
  std::vector<Point> out;
  const auto& anchors = sub.anchors;
  if (anchors.empty()) return out;
  const std::size_t n = anchors.size();
  out.reserve(4 * n);
  out.push_back(anchors[0].p);
  // Four anchors make 3 segments when open and 4 when closed; the modulo below takes the last one
  // back to anchor 0.
  const std::size_t segments = sub.closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const Anchor& a = anchors[i];
    const Anchor& b = anchors[(i + 1) % n];
    if (segmentIsStraight(a, b)) {
      out.push_back(b.p);
    } else {
      flattenCubic(segmentCubic(a, b), tolerance, out);
    }
  }
  while (sub.closed && out.size() > 1 && distance(out.back(), out.front()) <= 1e-9) out.pop_back();
  return out;
}

Rings pathRings(const Path& path, double tolerance) {
  Rings rings;
  for (const Subpath& sub : path.subpaths) {
    auto pts = flattenSubpath(sub, tolerance);
    if (pts.size() > 1) rings.push_back(std::move(pts));
  }
  return rings;
}

std::vector<Polyline> pathPolylines(const Path& path, double tolerance) {
  std::vector<Polyline> lines;
  for (const Subpath& sub : path.subpaths) {
    const auto pts = flattenSubpath(sub, tolerance);
    Polyline line;
    line.closed = sub.closed;
    for (const Point& p : pts) {
      // Measured from the last point kept, so tiny steps add up: at a spacing of 4e-7 the third
      // step, 1.2e-6 away, is kept.
      if (line.points.empty() || distance(line.points.back(), p) >= 1e-6) line.points.push_back(p);
    }
    if (sub.closed && line.points.size() > 1 && distance(line.points.back(), line.points.front()) < 1e-6) {
      line.points.pop_back();
    }
    if (line.points.size() >= 2) lines.push_back(std::move(line));
  }
  return lines;
}

Bounds pointsBounds(const std::vector<Point>& points) {
  Bounds b;
  for (const Point& p : points) b.add(p);
  return b;
}

Bounds pathBounds(const Path& path, double tolerance) {
  Bounds b;
  // A sub-path of one point has no ring and so does not widen the extent.
  for (const Ring& r : pathRings(path, tolerance)) b.add(pointsBounds(r));
  return b;
}

Bounds anchorBounds(const Path& path) {
  Bounds b;
  for (const Subpath& sub : path.subpaths) {
    for (const Anchor& a : sub.anchors) {
      b.add(a.p);
      // Handles can lie outside the curve, so this extent can be larger than that of pathBounds.
      if (a.hIn) b.add(*a.hIn);
      if (a.hOut) b.add(*a.hOut);
    }
  }
  return b;
}

}  // namespace engine::geometry
