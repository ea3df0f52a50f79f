/*
 * Turns a line into a zigzag of leaning stitches. The line is cleaned of spikes first, so its
 * length and stations refer to the cleaned points. Both edge points of every station are computed
 * before any stitch is laid, because a stitch joins the left point of one station to the right
 * point of another, which may lie ahead.
 */
#include "engine/stitch/satin/tilted_satin.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/numeric.h"
#include "engine/stitch/satin/arc_line.h"

namespace engine::stitch::satin {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

Line tiltedSatin(const Line& input, bool closed, double width, double spacing, double tiltDeg, const WidthFn& widthAt) {
  const Line points = withoutSpikes(input, closed);
  if (points.size() < (closed ? 3u : 2u)) return {};
  const ArcLine line(points, closed);
  const double total = line.length();
  const double h0 = std::abs(width) / 2;
  if (!(total > 0) || (!widthAt && !(h0 > 0))) return {};
  const auto halfAt = [&](double along) { return widthAt ? widthAt(along / total) / 2 : h0; };
  const std::vector<double> stations = effectiveStations(line, spacing, halfAt);
  const int count = static_cast<int>(stations.size());
  const double tilt = std::clamp(tiltDeg, -kMaxTiltDeg, kMaxTiltDeg) * kPi / 180;
  const double tanTilt = std::abs(num::sin(tilt) / num::cos(tilt));
  // A 3 mm width at 0.4 mm spacing and 30 degrees gives 3 x 0.577 / 0.4 = 4.33, so p is 4. The
  // minimum of 1 also keeps p valid as a divisor below.
  const int p = std::max(1, static_cast<int>(num::jsRound(std::abs(width) * tanTilt / spacing)));
  const int d = tiltDeg >= 0 ? -1 : 1;

  std::vector<Point> left(count), right(count);
  for (int i = 0; i < count; ++i) {
    const double s = stations[i];
    Point t = geometry::normalized(line.directionAt(s - 0.05) + line.directionAt(s + 0.05));
    if (t.x == 0 && t.y == 0) t = line.directionAt(s);
    const Point n = geometry::leftNormal(t);
    const Point c = line.pointAt(s);
    left[i] = c + n * halfAt(s);
    right[i] = c - n * halfAt(s);
  }
  Line out;
  for (int i = 0; i < count; ++i) {
    int j = i + d * p;
    double w = 1;
    if (closed) {
      // The remainder of a negative number is negative, hence the second step: with 100 stations,
      // -3 becomes 97.
      j = ((j % count) + count) % count;
    } else {
      const int toEnd = d < 0 ? i : count - 1 - i;
      // With p = 4 the weights from the end are 0, 0.25, 0.5, 0.75, 1.
      w = std::min(1.0, static_cast<double>(toEnd) / p);
      j = std::clamp(j, 0, count - 1);
    }
    out.push_back(left[i]);
    if (w > 0.01) {
      // The right point scaled towards (and past) the centre where the slant fades.
      const Point centre = geometry::lerp(left[j], right[j], 0.5);
      out.push_back(centre + (right[j] - centre) * (2 * w - 1));
      out.push_back(left[i]);
    }
  }
  if (closed && !out.empty()) out.push_back(left[0]);
  return out;
}

}  // namespace engine::stitch::satin
