/*
 * Shapes the rounded or pointed end of a satin line. capShape turns half width and bend into a
 * length and a bend factor, and capPoint evaluates that curve from the line's end (c = 0) to the
 * tip (c = 1). capOutline samples it at equal angles, zigzagCap at equal steps along the axis.
 */
#include "engine/geometry/satin_stroke.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/affine.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/saturating_cast.h"

namespace engine::geometry {

CapShape capShape(double h, double b) {
  if (b <= 0) {
    // Bend 0 gives length h and factor 1, which makes capPoint draw a half circle.
    const double length = h / (std::sqrt(1 + b * b) - b);
    return {length, h > 0 ? (length / h) * (length / h) : 0};
  }
  const double length = std::min(h * (std::sqrt(1 + b * b) + b), 0.32 * h / b);
  return {length, h > 0 ? 1 + 2 * b * length / h : 1};
}

Point capPoint(Point centre, Point direction, Point side, double h, const CapShape& cap, double c, int s) {
  const double across = h * std::sqrt(std::max(0.0, (1 - c) * (1 + cap.bend * c)));
  return centre + direction * (cap.length * c) + side * (s * across);
}

std::vector<Point> capOutline(Point centre, Point direction, Point side, double h, const CapShape& cap) {
  // With h and length 2 this is 24 steps per quarter, so 49 points, the tip appearing once.
  const int q = static_cast<int>(std::max(12.0, std::min(96.0, std::ceil(12 * std::max(h, cap.length)))));
  std::vector<Point> out;
  out.reserve(static_cast<std::size_t>(2 * q + 1));
  for (int k = 0; k <= 2 * q; ++k) {
    const int s = k <= q ? 1 : -1;
    const int fromTip = k <= q ? q - k : k - q;  // quarter steps from the tip
    const double c = num::cos(fromTip * (kPi / 2) / q);
    out.push_back(capPoint(centre, direction, side, h, cap, c, s));
  }
  return out;
}

std::vector<Point> zigzagCap(Point centre, Point direction, Point side, double h, const CapShape& cap, double pitch) {
  if (h <= 0.025) return {};
  if (h < 0.5) return {capPoint(centre, direction, side, h, cap, 1, 1)};
  // cos(phi) where the cap's outline is 0.5 mm from the axis.
  double lo = 0, hi = 1;  // offset h at c = 0, 0 at c = 1
  // Bisection: an offset still above 0.5 moves lo towards the tip, otherwise hi moves back.
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    const double offset = h * std::sqrt(std::max(0.0, (1 - mid) * (1 + cap.bend * mid)));
    (offset > 0.5 ? lo : hi) = mid;
  }
  const double start = (lo + hi) / 2;
  const double span = cap.length * (1 - start);
  const double step = std::max(0.05, pitch);
  // Rounding up keeps steps within the limit: a span of 1 at pitch 0.4 gives 3 steps and 4 points,
  // the last on the tip.
  const int n = std::max(1, num::saturatingCast<int>(std::ceil(span / step)));
  std::vector<Point> out;
  for (int k = 0; k <= n; ++k) {
    const double c = cap.length > 0 ? start + (1 - start) * k / n : 1;
    out.push_back(capPoint(centre, direction, side, h, cap, c, k % 2 == 0 ? 1 : -1));
  }
  return out;
}

}  // namespace engine::geometry
