/*
 * Evaluates and splits cubic Bézier curves and turns them into points. flattenCubic recurses
 * through split until cubicIsFlat accepts a piece, and cubicLength sums the distances between the
 * points this yields.
 */
#include "engine/geometry/cubic.h"

namespace engine::geometry {

namespace {

// Caps one curve at 2^16 = 65536 pieces, so even a tolerance of zero comes to an end.
constexpr int kMaxDepth = 16;

void flattenInto(const Cubic& c, double tolerance, int depth, std::vector<Point>& out) {
  if (depth >= kMaxDepth || cubicIsFlat(c, tolerance)) {
    out.push_back(c.p3);
    return;
  }
  const auto [left, right] = c.split(0.5);
  // Left before right, so that the points are appended in order along the curve.
  flattenInto(left, tolerance, depth + 1, out);
  flattenInto(right, tolerance, depth + 1, out);
}

}  // namespace

Point Cubic::at(double t) const {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

Point Cubic::derivative(double t) const {
  const double u = 1 - t;
  const Point d0 = p1 - p0, d1 = p2 - p1, d2 = p3 - p2;
  return 3 * (u * u) * d0 + 6 * (u * t) * d1 + 3 * (t * t) * d2;
}

// De Casteljau's construction: both parts hold the same point m, so they meet without a gap.
std::pair<Cubic, Cubic> Cubic::split(double t) const {
  const Point a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
  const Point d = lerp(a, b, t), e = lerp(b, c, t);
  const Point m = lerp(d, e, t);
  return {Cubic{p0, a, d, m}, Cubic{m, e, c, p3}};
}

bool cubicIsFlat(const Cubic& c, double tolerance) {
  const Point chord = c.p3 - c.p0;
  const double chord2 = dot(chord, chord);
  const double tol2 = tolerance * tolerance;
  // With a zero chord both cross products are zero, and the test below would accept any loop.
  if (chord2 == 0) return distanceSquared(c.p1, c.p0) <= tol2 && distanceSquared(c.p2, c.p0) <= tol2;
  // Distance to the line squared, |cross|^2 / |chord|^2, without the roots.
  const double c1 = cross(chord, c.p1 - c.p0), c2 = cross(chord, c.p2 - c.p0);
  return c1 * c1 <= tol2 * chord2 && c2 * c2 <= tol2 * chord2;
}

void flattenCubic(const Cubic& c, double tolerance, std::vector<Point>& out) { flattenInto(c, tolerance, 0, out); }

double cubicLength(const Cubic& c) {
  // flattenCubic leaves out the start point, so it goes in first.
  std::vector<Point> pts{c.p0};
  flattenCubic(c, 0.01, pts);
  double len = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) len += distance(pts[i - 1], pts[i]);
  return len;
}

}  // namespace engine::geometry
