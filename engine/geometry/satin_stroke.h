// Satin stroke helpers: width profiles along a satin line and the shaped
// caps at its free ends.
//
//   if (isValidWidthProfile(stops)) w = widthAt(stops, 0.25);
//   CapShape cap = capShape(halfWidth, bend);
//   std::vector<Point> outline = capOutline(end, direction, side, halfWidth, cap);
#pragma once

#include <vector>

#include "engine/geometry/point.h"

namespace engine::geometry {

struct WidthStop {
  double position;  // 0 to 1 along the line
  double widthMm;
};

inline constexpr double kMaxSatinWidthMm = 8;

// 2 to 32 stops (up to 16,384 for a sub-path's own centre-line profile,
// whose positions must rise strictly) with positions in [0, 1] rising by at
// least 0.001, the first at 0 and the last at 1, widths in [0, 8] and at
// least one above 0.
bool isValidWidthProfile(const std::vector<WidthStop>& stops, bool centreLineProfile = false);

// The width at position t: piecewise cubic Hermite with harmonic-mean slopes
// (0 where the neighbouring slopes differ in sign), clamped to [0, 8].
double widthAt(const std::vector<WidthStop>& stops, double t);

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
