/*
 * Chooses which ends of an open line get a cap and builds the caps as zigzags from the tip
 * outwards to the sides. Both builders make the last point land on the side the caller asks for,
 * so the column can go on from there: one counts sides back from the end, the other mirrors the
 * finished cap.
 */
#include "engine/stitch/satin/satin_caps.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/numeric.h"
#include "engine/geometry/satin_stroke.h"

namespace engine::stitch::satin {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCapTipMm = 0.3;

// The floor of 0 keeps the root real when rounding takes x just past 1.
double asinOf(double x) { return num::atan2(x, std::sqrt(std::max(0.0, 1 - x * x))); }

}  // namespace

SatinCapEnds satinCaps(const std::string& cap, const Line& line, bool closed, double startWidth,
                       const FreeEndTest& isFreeEnd, double endWidth) {
  if (closed || line.size() < 2) return {};
  if (cap == "both") return {true, true};
  if (cap == "start") return {true, false};
  if (cap == "end") return {false, true};
  if (cap != "auto") return {};
  if (!isFreeEnd) return {true, true};
  return {isFreeEnd(line.front(), startWidth / 2), isFreeEnd(line.back(), endWidth / 2)};
}

Line roundCap(Point centre, Point outwards, Point normal, double h, double spacing, int lastSide) {
  if (h <= kCapTipMm) return {};
  // The angle at which the point is 0.3 mm off the axis. For h = 1 and spacing 0.4, r is 0.305 and
  // c 1.266, so n = 4 and five points are sewn.
  const double r = asinOf(kCapTipMm / h);
  const double c = kPi / 2 - r;
  const int n = std::max(1, static_cast<int>(std::ceil(h * c / std::max(0.1, spacing))));
  Line out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  for (int k = 0; k <= n; ++k) {
    const double angle = r + c * k / n;
    const int side = (n - k) % 2 == 0 ? lastSide : -lastSide;
    out.push_back(centre + outwards * (h * num::cos(angle)) + normal * (side * h * num::sin(angle)));
  }
  return out;
}

Line profiledCap(Point centre, Point outwards, Point normal, double h, double slope, double spacing, int lastSide) {
  const geometry::CapShape shape = geometry::capShape(h, slope);
  // zigzagCap runs from the 0.5 mm offset to the tip, starting on +normal.
  Line cap = geometry::zigzagCap(centre, outwards, normal, h, shape, spacing);
  std::reverse(cap.begin(), cap.end());
  if (cap.size() >= 2) {
    const bool lastOnPlus = geometry::dot(cap.back() - centre, normal) > 0;
    if (lastOnPlus != (lastSide > 0)) {
      for (Point& p : cap) {
        const double across = geometry::dot(p - centre, normal);
        // Taking away twice the offset mirrors the point over the axis, 0.5 to -0.5; doing so for
        // the whole cap keeps its alternation.
        p = p - normal * (2 * across);
      }
    }
  }
  return cap;
}

}  // namespace engine::stitch::satin
