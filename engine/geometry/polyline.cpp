/*
 * Measures, simplifies, cleans and samples point lists, taken as open lines or closed rings. The
 * free functions leave their input alone and return new lists or numbers; simplifyRing reduces a
 * ring to the open-line case of simplify. PolylineWalker adds up arc lengths and segment
 * directions once in its constructor, so at() can find a segment by binary search and blend the
 * directions that jointDirection gives for its two ends.
 */
#include "engine/geometry/polyline.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/affine.h"
#include "engine/geometry/numeric.h"

namespace engine::geometry {

double polylineLength(const std::vector<Point>& points, bool closed) {
  double len = 0;
  for (std::size_t i = 1; i < points.size(); ++i) len += distance(points[i - 1], points[i]);
  if (closed && points.size() > 1) len += distance(points.back(), points.front());
  return len;
}

// The absolute cross product drops the side of the turn, and neither input needs unit length: (1,
// 0) to (0, 5) gives atan2(5, 0), 90 degrees.
double turnDegrees(Point a, Point b) { return radToDeg(num::atan2(std::fabs(cross(a, b)), dot(a, b))); }

double projectOnSegment(Point p, Point a, Point b) {
  const Point ab = b - a;
  const double l2 = dot(ab, ab);
  // A zero-length segment would divide by zero; parameter 0 makes the distance the one to a.
  if (l2 == 0) return 0;
  return std::clamp(dot(p - a, ab) / l2, 0.0, 1.0);
}

double distanceToSegment(Point p, Point a, Point b) { return distance(p, lerp(a, b, projectOnSegment(p, a, b))); }

std::vector<Point> tangents(const std::vector<Point>& points, bool closed) {
  const std::size_t n = points.size();
  std::vector<Point> out(n);
  Point previous{1, 0};
  bool havePrevious = false;
  for (std::size_t i = 0; i < n; ++i) {
    Point sum{0, 0};
    // Unit directions give a long and a short neighbour equal weight. Adding n before subtracting
    // keeps the unsigned index from wrapping below zero at i = 0.
    if (i > 0 || closed) sum = sum + normalized(points[i] - points[(i + n - 1) % n]);
    if (i + 1 < n || closed) sum = sum + normalized(points[(i + 1) % n] - points[i]);
    Point t = normalized(sum);
    // The sum vanishes at an exact reversal or where the neighbouring points coincide. The
    // substitute is not stored as previous, which holds computed tangents only.
    if (t.x == 0 && t.y == 0) {
      t = havePrevious ? previous : Point{1, 0};
    } else {
      previous = t;
      havePrevious = true;
    }
    out[i] = t;
  }
  return out;
}

std::vector<Corner> corners(const std::vector<Point>& points, bool closed, double angleDeg) {
  std::vector<Corner> out;
  const std::size_t n = points.size();
  if (n < 3) return out;
  for (std::size_t i = 0; i < n; ++i) {
    if (!closed && (i == 0 || i + 1 == n)) continue;
    const Point in = points[i] - points[(i + n - 1) % n];
    const Point outDir = points[(i + 1) % n] - points[i];
    const double d1 = length(in), d2 = length(outDir);
    // An edge of length zero has no direction to measure a turn from.
    if (d1 == 0 || d2 == 0) continue;
    const double turn = turnDegrees(in, outDir);
    if (turn >= angleDeg) out.push_back({i, turn, cross(in, outDir) >= 0 ? 1 : -1, d1, d2});
  }
  return out;
}

std::vector<Point> simplify(const std::vector<Point>& points, double tolerance) {
  const std::size_t n = points.size();
  if (n <= 2) return points;
  std::vector<char> keep(n, 0);
  keep[0] = keep[n - 1] = 1;
  // Each entry is a span whose two ends are already kept. An explicit stack avoids deep recursion
  // on long lines.
  std::vector<std::pair<std::size_t, std::size_t>> stack{{0, n - 1}};
  while (!stack.empty()) {
    const auto [a, b] = stack.back();
    stack.pop_back();
    // Starting below zero leaves a span without inner points at -1, so it is not split for a
    // tolerance of 0 or more.
    double worst = -1;
    std::size_t at = a;
    for (std::size_t i = a + 1; i < b; ++i) {
      // Distance is taken to the segment, not the infinite line, so it still works when both ends
      // coincide, as on the closed list from simplifyRing. There a square's first split falls on
      // the corner opposite the start.
      const double d = distanceToSegment(points[i], points[a], points[b]);
      if (d > worst) {
        worst = d;
        at = i;
      }
    }
    if (worst > tolerance) {
      keep[at] = 1;
      stack.push_back({at, b});
      stack.push_back({a, at});
    }
  }
  std::vector<Point> out;
  for (std::size_t i = 0; i < n; ++i) {
    if (keep[i]) out.push_back(points[i]);
  }
  return out;
}

double medianStep(const std::vector<Point>& points) {
  std::vector<double> steps;
  steps.reserve(points.size());
  for (std::size_t i = 1; i < points.size(); ++i) steps.push_back(distance(points[i - 1], points[i]));
  if (steps.empty()) return 0;
  // Only the middle element needs its sorted place, so a full sort is avoided. Steps 1, 2, 3, 10
  // give index 2, the value 3.
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
  return steps[steps.size() / 2];
}

std::vector<Point> simplifyRing(const std::vector<Point>& ring, double tolerance) {
  if (ring.size() <= 3) return ring;
  std::vector<Point> closed = ring;
  closed.push_back(ring.front());
  std::vector<Point> out = simplify(closed, tolerance);
  // simplify keeps the last point, so this removes exactly the repeated start.
  out.pop_back();
  return out;
}

std::vector<Point> cleanRing(const std::vector<Point>& ring, double d) {
  std::vector<Point> pts = ring;
  for (int pass = 0; pass < 12 && pts.size() > 3; ++pass) {
    const std::size_t before = pts.size();
    // Points too close to their predecessor (the first is the last's successor).
    std::vector<Point> kept;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      // Counts the points kept plus those still to come. With four points and two kept, the third
      // may go (2 + 1 = 3), but then the fourth must stay (2 + 0 = 2).
      const std::size_t left = kept.size() + (pts.size() - i - 1);  // the count if this point goes
      if (!kept.empty() && distance(kept.back(), pts[i]) < d && left >= 3) continue;
      kept.push_back(pts[i]);
    }
    while (kept.size() > 3 && distance(kept.back(), kept.front()) < d) kept.pop_back();
    // Spikes: points whose neighbours nearly meet.
    for (std::size_t i = 0; kept.size() > 3 && i < kept.size();) {
      const std::size_t n = kept.size();
      if (distance(kept[(i + n - 1) % n], kept[(i + 1) % n]) < d) {
        // The index stays put because the next point slides into it. The two neighbours are now
        // adjacent and closer than d, which is why another pass follows.
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    pts = std::move(kept);
    // A pass only removes points, so an unchanged count means nothing is left to drop.
    if (pts.size() == before) break;
  }
  return pts;
}

std::vector<Point> dropFlatPoints(const std::vector<Point>& points, bool closed, double angleDeg, double shortMm) {
  std::vector<Point> pts = points;
  // Both edges are taken pointing away from the vertex, so a straight run measures 180 degrees
  // with cosine -1. At 160 the limit is about -0.94, and smaller cosines mean a turn under 20
  // degrees.
  const double flatCos = num::cos(degToRad(angleDeg));
  const std::size_t minimum = closed ? 3 : 2;
  for (bool changed = true; changed && pts.size() > minimum;) {
    changed = false;
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (!closed && (i == 0 || i + 1 == n)) continue;
      const Point a = pts[(i + n - 1) % n] - pts[i];
      const Point b = pts[(i + 1) % n] - pts[i];
      const double la = length(a), lb = length(b);
      if (la == 0 || lb == 0) continue;
      if (dot(a, b) / (la * lb) < flatCos && std::min(la, lb) < shortMm) {
        pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
        // The erase makes n stale and changes the neighbours' angles and edge lengths, so the scan
        // restarts.
        break;
      }
    }
  }
  return pts;
}

std::vector<Point> tripleRun(const std::vector<Point>& points) {
  std::vector<Point> out;
  if (points.empty()) return out;
  // The result has 3n - 2 points, so this reservation covers it: three points give p0, p1, p0, p1,
  // p2, p1, p2.
  out.reserve(points.size() * 3);
  out.push_back(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) {
    out.push_back(points[i]);
    out.push_back(points[i - 1]);
    out.push_back(points[i]);
  }
  return out;
}

PolylineWalker::PolylineWalker(std::vector<Point> points, bool closed) : pts_(std::move(points)), closed_(closed) {
  // Repeating the start turns the closing edge into an ordinary segment. From here on segDir_ has
  // one entry fewer than pts_ and cum_, unless the list is empty.
  if (closed_ && pts_.size() > 1) pts_.push_back(pts_.front());
  cum_.assign(pts_.size(), 0);
  for (std::size_t i = 1; i < pts_.size(); ++i) {
    total_ += distance(pts_[i - 1], pts_[i]);
    cum_[i] = total_;
    segDir_.push_back(normalized(pts_[i] - pts_[i - 1]));
  }
}

Point PolylineWalker::jointDirection(std::size_t joint, std::size_t segment) const {
  const std::size_t segments = segDir_.size();
  const Point own = segDir_[segment];
  std::size_t other;
  // Joint k lies between segments k - 1 and k, so the caller passes either segment or segment + 1.
  // On a closed line the indices wrap, joining the last segment to the first.
  if (joint == segment) {  // the segment's start: the previous segment meets it
    if (joint == 0 && !closed_) return own;
    other = (segment + segments - 1) % segments;
  } else {  // the segment's end: the next segment meets it
    if (joint == segments && !closed_) return own;
    other = (segment + 1) % segments;
  }
  const Point o = segDir_[other];
  // Sharp corners keep each segment's own direction, so the tangent jumps there; a 10 degree bend
  // is shared, 5 degrees to each side.
  if ((o.x == 0 && o.y == 0) || (own.x == 0 && own.y == 0) || turnDegrees(own, o) >= 30) return own;
  return normalized(own + o);
}

PolylineWalker::Sample PolylineWalker::at(double s) const {
  if (pts_.empty()) return {{0, 0}, {1, 0}};
  if (segDir_.empty()) return {pts_[0], {1, 0}};
  s = std::clamp(s, 0.0, total_);
  std::size_t seg = static_cast<std::size_t>(std::upper_bound(cum_.begin(), cum_.end(), s) - cum_.begin());
  // Steps back from the first point beyond s to the segment's start. With cum_ 0, 5, 12, s = 5
  // gives segment 1 at t = 0, and s = 12 is held to segment 1 at t = 1.
  seg = seg == 0 ? 0 : std::min(seg - 1, segDir_.size() - 1);
  const double segLen = cum_[seg + 1] - cum_[seg];
  const double t = segLen > 0 ? (s - cum_[seg]) / segLen : 0;
  const Point p = lerp(pts_[seg], pts_[seg + 1], t);
  const Point d0 = jointDirection(seg, seg), d1 = jointDirection(seg + 1, seg);
  Point tangent = normalized(lerp(d0, d1, t));
  if (tangent.x == 0 && tangent.y == 0) tangent = segDir_[seg];
  return {p, tangent};
}

}  // namespace engine::geometry
