// Satin stroke helpers: the shaped caps at the free ends of a satin whose
// width follows a profile (the profile itself is engine/model/satin_width.h).
//
//   CapShape cap = capShape(halfWidth, bend);
//   std::vector<Point> outline = capOutline(end, direction, side, halfWidth, cap);
#pragma once

#include <vector>

#include "engine/geometry/point.h"

namespace engine::geometry {

struct CapShape {
  double length;  // along the line's direction, beyond its end
  double bend;
};

// The cap of half width h and bend b: for b <= 0 length h / (sqrt(1 + b^2) - b)
// and bend (length / h)^2; for b > 0 length min(h (sqrt(1 + b^2) + b), 0.32 h / b)
// and bend 1 + 2 b length / h.
CapShape capShape(double h, double b);

// The cap point at cos(phi) = c on side s (+1 or -1): centre + direction x
// length x c + side x s x h x sqrt(max(0, (1 - c)(1 + bend c))).
Point capPoint(Point centre, Point direction, Point side, double h, const CapShape& cap, double c, int s);

// The cap's outline from the +side through the tip to the -side, with
// max(12, min(96, ceil(12 x max(h, length)))) steps per quarter.
std::vector<Point> capOutline(Point centre, Point direction, Point side, double h, const CapShape& cap);

// The needle points of a zig-zag cap: none at half width 0.025 or less, the
// tip alone below 0.5; otherwise alternating sides from where the cap is
// 0.5 mm from the axis to the tip, in steps of at most max(0.05, pitch)
// along the axis.
std::vector<Point> zigzagCap(Point centre, Point direction, Point side, double h, const CapShape& cap, double pitch);

}  // namespace engine::geometry
