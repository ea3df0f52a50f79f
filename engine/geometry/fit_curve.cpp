/*
 * Turns a point list into cubics by recursive fitting. fitCurve removes near-duplicates, cuts the
 * line at corners and runs one Fitter over the pieces in order, so they share its cubic budget.
 * The Fitter collects the cubics and their start indices, from which fitCurve builds the anchors;
 * fitCubics runs it on a single piece with the caller's tangents. Output follows line order, since
 * a split fits its left half before its right.
 */
#include "engine/geometry/fit_curve.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/cubic.h"
#include "engine/geometry/polyline.h"
#include "engine/model/corner_anchor.h"

namespace engine::geometry {

namespace {

constexpr std::size_t kMaxCubics = 2048;
constexpr int kNewtonRounds = 6;

// Keeps a reference to the points, so the list must outlive it. Both end tangents point into the
// span: t1 forwards from the first point, t2 backwards from the last.
struct Fitter {
  const std::vector<Point>& pts;
  double tolerance;
  std::size_t cubicsLeft = kMaxCubics;
  std::vector<Cubic> out;
  std::vector<std::size_t> starts;  // index of each cubic's first point

  void emit(const Cubic& c, std::size_t first) {
    out.push_back(c);
    starts.push_back(first);
    if (cubicsLeft > 0) --cubicsLeft;
  }

  // Parameters are proportional to the distance travelled: gaps of 1 and 3 give 0, 0.25 and 1. A
  // span of zero length gives zeros instead of dividing by zero.
  std::vector<double> chordParameters(std::size_t first, std::size_t last) const {
    std::vector<double> u(last - first + 1, 0);
    for (std::size_t i = first + 1; i <= last; ++i) u[i - first] = u[i - first - 1] + distance(pts[i], pts[i - 1]);
    const double total = u.back();
    for (double& v : u) v = total > 0 ? v / total : 0;
    return u;
  }

  // Handle lengths along the end tangents by least squares.
  Cubic generate(std::size_t first, std::size_t last, const std::vector<double>& u, Point t1, Point t2) const {
    const Point p0 = pts[first], p3 = pts[last];
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (std::size_t i = 0; i < u.size(); ++i) {
      const double t = u[i], s = 1 - t;
      const double b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
      const Point a1 = t1 * b1, a2 = t2 * b2;
      c00 += dot(a1, a1);
      c01 += dot(a1, a2);
      c11 += dot(a2, a2);
      const Point rest = pts[first + i] - (p0 * (b0 + b1) + p3 * (b2 + b3));
      x0 += dot(a1, rest);
      x1 += dot(a2, rest);
    }
    const double det = c00 * c11 - c01 * c01;
    double alpha1 = det != 0 ? (x0 * c11 - x1 * c01) / det : 0;
    double alpha2 = det != 0 ? (c00 * x1 - c01 * x0) / det : 0;
    const double chord = distance(p0, p3);
    // A negative or near-zero length would turn a handle backwards or collapse it, so both fall
    // back to a third of the chord. A zero determinant left both at 0 and lands here too when the
    // end points differ.
    if (alpha1 < 1e-6 * chord || alpha2 < 1e-6 * chord) alpha1 = alpha2 = chord / 3;
    return {p0, p0 + t1 * alpha1, p3 + t2 * alpha2, p3};
  }

  double maxError(const Cubic& c, std::size_t first, std::size_t last, const std::vector<double>& u,
                  std::size_t& worst) const {
    double best = 0;
    // The middle is used when no interior point has a positive error. Spans that reach this hold
    // at least one interior point, so worst is never an end and both halves of a split are
    // shorter.
    worst = (first + last) / 2;
    for (std::size_t i = first + 1; i < last; ++i) {
      const double d = distance(c.at(u[i - first]), pts[i]);
      if (d > best) {
        best = d;
        worst = i;
      }
    }
    return best;
  }

  // One Newton step per parameter towards the nearest curve point.
  void reparameterize(const Cubic& c, std::size_t first, std::vector<double>& u) const {
    // The first three points control the curve's derivative, a quadratic; the fourth is unused.
    const Cubic d1{3 * (c.p1 - c.p0), 3 * (c.p2 - c.p1), 3 * (c.p3 - c.p2), {0, 0}};
    for (std::size_t i = 0; i < u.size(); ++i) {
      const double t = u[i], s = 1 - t;
      const Point q = c.at(t) - pts[first + i];
      const Point q1 = d1.p0 * (s * s) + d1.p1 * (2 * s * t) + d1.p2 * (t * t);
      const Point q2 = (d1.p1 - d1.p0) * (2 * s) + (d1.p2 - d1.p1) * (2 * t);
      // Newton's step on dot(q, q1) = 0, where the line to the point is perpendicular to the
      // curve. A zero denominator leaves the parameter as it was.
      const double den = dot(q1, q1) + dot(q, q2);
      if (den != 0) u[i] = std::clamp(t - dot(q, q1) / den, 0.0, 1.0);
    }
  }

  void fit(std::size_t first, std::size_t last, Point t1, Point t2) {
    // With the budget down to its last cubic, the span gets one cubic whatever its error, which
    // ends the recursion.
    if (last - first == 1 || cubicsLeft <= 1) {
      const double third = distance(pts[first], pts[last]) / 3;
      emit({pts[first], pts[first] + t1 * third, pts[last] + t2 * third, pts[last]}, first);
      return;
    }
    std::vector<double> u = chordParameters(first, last);
    Cubic c = generate(first, last, u, t1, t2);
    std::size_t worst = 0;
    double err = maxError(c, first, last, u, worst);
    if (err < tolerance) {
      emit(c, first);
      return;
    }
    if (err < 4 * tolerance) {
      for (int round = 0; round < kNewtonRounds; ++round) {
        reparameterize(c, first, u);
        c = generate(first, last, u, t1, t2);
        err = maxError(c, first, last, u, worst);
        if (err < tolerance) {
          emit(c, first);
          return;
        }
      }
    }
    // Points backwards along the line, as an end tangent must; the right half gets the opposite,
    // so both cubics share one direction at the split.
    const Point centre = normalized(pts[worst - 1] - pts[worst + 1]);
    fit(first, worst, t1, centre);
    fit(worst, last, centre * -1, t2);
  }
};

using model::cornerAnchor;

}  // namespace

std::vector<Cubic> fitCubics(const std::vector<Point>& points, Point startTangent, Point endTangent, double tolerance) {
  if (points.size() < 2) return {};
  Fitter fitter{points, tolerance, kMaxCubics, {}, {}};
  fitter.fit(0, points.size() - 1, startTangent, endTangent);
  // out is a member, so without std::move it would be copied.
  return std::move(fitter.out);
}

model::Subpath fitCurve(const std::vector<Point>& input, bool closed, double tolerance, double cornerAngleDeg,
                        bool smoothJoins) {
  std::vector<Point> pts;
  for (const Point& p : input) {
    if (pts.empty() || distance(pts.back(), p) > 1e-6) pts.push_back(p);
  }
  if (closed) {
    while (pts.size() > 1 && distance(pts.back(), pts.front()) <= 1e-6) pts.pop_back();
  }
  model::Subpath sub;
  sub.closed = closed;
  const std::size_t n = pts.size();
  if (n < 3) {
    for (const Point& p : pts) sub.anchors.push_back(cornerAnchor(p));
    return sub;
  }
  // Split points (indices into pts) and whether each is a corner.
  std::vector<std::size_t> splits;
  std::vector<bool> isCorner(n, false);
  for (const Corner& c : corners(pts, closed, 0)) {
    if (c.turn > cornerAngleDeg && !(smoothJoins && closed && c.index == 0)) isCorner[c.index] = true;
  }
  if (!closed) isCorner[0] = isCorner[n - 1] = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (isCorner[i]) splits.push_back(i);
  }
  if (closed && splits.size() < 2) {
    // For n = 3 the indices are 0, 0, 1 and 2, so the search drops the repeat.
    for (std::size_t i : {std::size_t{0}, n / 4, n / 2, 3 * n / 4}) {
      if (std::find(splits.begin(), splits.end(), i) == splits.end()) splits.push_back(i);
    }
    std::sort(splits.begin(), splits.end());
  }
  // Work on an unrolled list so that a closed line's last piece wraps.
  std::vector<Point> line(pts.begin() + static_cast<std::ptrdiff_t>(splits[0]), pts.end());
  // With n = 5 and a first split at 2, line holds points 2 3 4 0 1 and then 2 again. An open line
  // has its first split at 0, so nothing moves.
  line.insert(line.end(), pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(splits[0]));
  if (closed) line.push_back(pts[splits[0]]);
  std::vector<std::size_t> at;  // split positions in line
  for (std::size_t s : splits) at.push_back((s + n - splits[0]) % n);
  if (closed) at.push_back(n);
  const std::size_t m = line.size();
  const auto tangentAt = [&](std::size_t i, bool outgoing) {
    const std::size_t original = (i + splits[0]) % n;
    if (isCorner[original]) {
      if (outgoing) return normalized(line[i + 1] - line[i]);
      return normalized(line[i - 1] - line[i]);
    }
    // Only a closed line reaches the wrapped cases, since an open line's ends are corners. There
    // line[m - 1] repeats line[0], so the neighbour before the start is line[m - 2].
    const Point prev = i > 0 ? line[i - 1] : line[m - 2];
    const Point next = i + 1 < m ? line[i + 1] : line[1];
    const Point t = normalized(next - prev);
    return outgoing ? t : t * -1;
  };
  Fitter fitter{line, tolerance, kMaxCubics, {}, {}};
  for (std::size_t k = 0; k + 1 < at.size(); ++k) {
    fitter.fit(at[k], at[k + 1], tangentAt(at[k], true), tangentAt(at[k + 1], false));
  }
  // Cubics to anchors: each cubic's start, with the previous cubic's in-handle.
  const auto& cubics = fitter.out;
  for (std::size_t i = 0; i < cubics.size(); ++i) {
    model::Anchor a = cornerAnchor(cubics[i].p0);
    a.hOut = cubics[i].p1;
    if (i > 0) a.hIn = cubics[i - 1].p2;
    a.smooth = !isCorner[(fitter.starts[i] + splits[0]) % n];
    sub.anchors.push_back(a);
  }
  if (closed) {
    // The last cubic ends at the first anchor, so it only supplies that anchor's in-handle.
    sub.anchors.front().hIn = cubics.back().p2;
  } else {
    model::Anchor last = cornerAnchor(cubics.back().p3);
    last.hIn = cubics.back().p2;
    sub.anchors.push_back(last);
  }
  return sub;
}

}  // namespace engine::geometry
