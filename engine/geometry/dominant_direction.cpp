/*
 * Sums segment lengths into 180 one-degree bins, takes the fullest smoothed bin as an estimate,
 * and averages the segments near it. Opposite directions count as one, so a zig-zag's forward and
 * backward rows add up.
 */
#include "engine/geometry/dominant_direction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine::geometry {

namespace {

constexpr double kPi = std::numbers::pi;

double halfTurn(double a) {
  const double m = std::fmod(a, kPi);
  return m < 0 ? m + kPi : m;
}

}  // namespace

double dominantDirection(const std::vector<Point>& points) {
  struct Segment {
    double angle, length;
  };
  std::vector<Segment> segments;
  std::array<double, 180> bins{};
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Point d = points[i] - points[i - 1];
    const double len = length(d);
    // The negated test also skips a NaN length.
    if (!(len > 1e-6) || !std::isfinite(len)) continue;
    const double a = halfTurn(std::atan2(d.y, d.x));
    segments.push_back({a, len});
    bins[std::min<std::size_t>(179, static_cast<std::size_t>(a * 180 / kPi))] += len;
  }
  std::size_t best = 0;
  double bestValue = -1;
  for (std::size_t i = 0; i < 180; ++i) {
    // The bins form a circle: bin 0 has bins 179 and 1 as neighbours.
    const double v = bins[i] + 0.5 * (bins[(i + 179) % 180] + bins[(i + 1) % 180]);
    if (v > bestValue) best = i, bestValue = v;
  }
  const double estimate = (static_cast<double>(best) + 0.5) * kPi / 180;
  double c = 0, s = 0;
  for (const Segment& seg : segments) {
    double diff = seg.angle - estimate;
    while (diff >= kPi / 2) diff -= kPi;
    while (diff < -kPi / 2) diff += kPi;
    if (std::abs(diff) > 15 * kPi / 180) continue;
    // Doubling makes angles half a turn apart equal: 179 and 1 degrees become 358 and 2, whose
    // mean is 0 and not 90.
    c += seg.length * std::cos(2 * seg.angle);
    s += seg.length * std::sin(2 * seg.angle);
  }
  // Without a usable segment this is the centre of bin 0, half a degree.
  if (c == 0 && s == 0) return estimate;
  return halfTurn(std::atan2(s, c) / 2);
}

}  // namespace engine::geometry
