#include "engine/geometry/satin_stroke.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/affine.h"
#include "engine/geometry/numeric.h"

namespace engine::geometry {

namespace {

constexpr double kMinRise = 0.001;

}  // namespace

bool isValidWidthProfile(const std::vector<WidthStop>& stops, bool centreLineProfile) {
  const std::size_t maxStops = centreLineProfile ? 16384 : 32;
  if (stops.size() < 2 || stops.size() > maxStops) return false;
  if (stops.front().position != 0 || stops.back().position != 1) return false;
  bool someWidth = false;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const WidthStop& s = stops[i];
    if (!std::isfinite(s.position) || !std::isfinite(s.widthMm)) return false;
    if (s.position < 0 || s.position > 1 || s.widthMm < 0 || s.widthMm > kMaxSatinWidthMm) return false;
    if (i > 0) {
      const double rise = s.position - stops[i - 1].position;
      if (centreLineProfile ? !(rise > 0) : rise < kMinRise) return false;
    }
    someWidth = someWidth || s.widthMm > 0;
  }
  return someWidth;
}

double widthAt(const std::vector<WidthStop>& stops, double t) {
  if (stops.empty()) return 0;
  if (stops.size() == 1 || t <= stops.front().position) return std::clamp(stops.front().widthMm, 0.0, kMaxSatinWidthMm);
  if (t >= stops.back().position) return std::clamp(stops.back().widthMm, 0.0, kMaxSatinWidthMm);
  const auto next = std::upper_bound(stops.begin(), stops.end(), t,
                                     [](double v, const WidthStop& s) { return v < s.position; });
  const std::size_t k = static_cast<std::size_t>(next - stops.begin()) - 1;
  const auto secant = [&](std::size_t i) {
    return (stops[i + 1].widthMm - stops[i].widthMm) / (stops[i + 1].position - stops[i].position);
  };
  const auto slopeAt = [&](std::size_t i) {
    if (i == 0) return secant(0);
    if (i == stops.size() - 1) return secant(i - 1);
    const double a = secant(i - 1), b = secant(i);
    if (a * b <= 0) return 0.0;
    return 2 / (1 / a + 1 / b);
  };
  const double x0 = stops[k].position, x1 = stops[k + 1].position, h = x1 - x0;
  const double s = (t - x0) / h, s2 = s * s, s3 = s2 * s;
  const double w = (2 * s3 - 3 * s2 + 1) * stops[k].widthMm + (s3 - 2 * s2 + s) * h * slopeAt(k) +
                   (-2 * s3 + 3 * s2) * stops[k + 1].widthMm + (s3 - s2) * h * slopeAt(k + 1);
  return std::clamp(w, 0.0, kMaxSatinWidthMm);
}

CapShape capShape(double h, double b) {
  if (b <= 0) {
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
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    const double offset = h * std::sqrt(std::max(0.0, (1 - mid) * (1 + cap.bend * mid)));
    (offset > 0.5 ? lo : hi) = mid;
  }
  const double start = (lo + hi) / 2;
  const double span = cap.length * (1 - start);
  const double step = std::max(0.05, pitch);
  const int n = std::max(1, static_cast<int>(std::ceil(span / step)));
  std::vector<Point> out;
  for (int k = 0; k <= n; ++k) {
    const double c = cap.length > 0 ? start + (1 - start) * k / n : 1;
    out.push_back(capPoint(centre, direction, side, h, cap, c, k % 2 == 0 ? 1 : -1));
  }
  return out;
}

}  // namespace engine::geometry
