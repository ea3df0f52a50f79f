/*
 * Recovers the affine transform between two versions of a path by pairing their anchors and
 * handles and fitting the pairs by least squares. The x and y outputs are solved separately from
 * one shared matrix, with a plain translation as the fallback when that matrix is singular.
 * Whichever candidate results must then reproduce every pair, or there is no answer.
 */
#include "engine/geometry/path_mapper.h"

#include <cmath>
#include <vector>

namespace engine::geometry {

namespace {

// Solves the 3 x 3 system m v = r by Cramer's rule; nothing when singular.
std::optional<std::array<double, 3>> solve3(const double m[3][3], const double r[3]) {
  const auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  };
  const double det = det3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
  if (!std::isfinite(det) || std::fabs(det) < 1e-18) return std::nullopt;
  std::array<double, 3> v{};
  for (int k = 0; k < 3; ++k) {
    double c[3][3];
    for (int i = 0; i < 3; ++i) {
      // Cramer's rule: unknown k is the determinant with column k replaced by r, divided by the
      // full determinant.
      for (int j = 0; j < 3; ++j) c[i][j] = j == k ? r[i] : m[i][j];
    }
    v[static_cast<std::size_t>(k)] =
        det3(c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1], c[2][2]) / det;
  }
  return v;
}

}  // namespace

std::optional<Affine> pathPointMapper(const model::Path& from, const model::Path& to) {
  if (from.subpaths.size() != to.subpaths.size()) return std::nullopt;
  std::vector<std::pair<Point, Point>> pairs;
  for (std::size_t s = 0; s < from.subpaths.size(); ++s) {
    const auto& a = from.subpaths[s].anchors;
    const auto& b = to.subpaths[s].anchors;
    if (a.size() != b.size()) return std::nullopt;
    for (std::size_t i = 0; i < a.size(); ++i) {
      // A handle present on one side only has no counterpart to pair with.
      if (a[i].hIn.has_value() != b[i].hIn.has_value() || a[i].hOut.has_value() != b[i].hOut.has_value()) {
        return std::nullopt;
      }
      pairs.push_back({a[i].p, b[i].p});
      if (a[i].hIn) pairs.push_back({*a[i].hIn, *b[i].hIn});
      if (a[i].hOut) pairs.push_back({*a[i].hOut, *b[i].hOut});
    }
  }
  if (pairs.empty()) return std::nullopt;
  // Least squares about the centroid: x' = a x + c y + e, y' = b x + d y + f.
  Point mean{0, 0};
  // Working relative to the centroid keeps the sums small for paths far from the origin, which
  // limits rounding in the determinant.
  for (const auto& [p, q] : pairs) mean = mean + p;
  mean = mean * (1.0 / static_cast<double>(pairs.size()));
  double m[3][3] = {};
  double rx[3] = {}, ry[3] = {};
  for (const auto& [p, q] : pairs) {
    const double v[3] = {p.x - mean.x, p.y - mean.y, 1};
    for (int i = 0; i < 3; ++i) {
      // Builds the normal equations: m sums v times its transpose, while rx and ry sum v times
      // each target coordinate.
      for (int j = 0; j < 3; ++j) m[i][j] += v[i] * v[j];
      rx[i] += v[i] * q.x;
      ry[i] += v[i] * q.y;
    }
  }
  // Only the determinant of m can make solve3 fail, so both solves succeed or both fail.
  std::optional<std::array<double, 3>> sx = solve3(m, rx), sy = solve3(m, ry);
  Affine affine;
  if (sx && sy) {
    // The third unknown is the value at the centroid, so the offset is moved back to the origin.
    // For x' = 2x with mean x 5, it is 10 and the offset becomes 10 - 2 * 5 = 0.
    affine = {(*sx)[0],
              (*sy)[0],
              (*sx)[1],
              (*sy)[1],
              (*sx)[2] - (*sx)[0] * mean.x - (*sx)[1] * mean.y,
              (*sy)[2] - (*sy)[0] * mean.x - (*sy)[1] * mean.y};
  } else {
    // All points on one line or one point: a translation when that fits.
    const Point shift = pairs[0].second - pairs[0].first;
    affine = {1, 0, 0, 1, shift.x, shift.y};
  }
  // Least squares yields a best fit even when none is exact. This check rejects an edit that
  // dragged one anchor of many, and a straight path that was rotated or stretched.
  for (const auto& [p, q] : pairs) {
    if (distance(applyAffine(affine, p), q) > 1e-6) return std::nullopt;
  }
  return affine;
}

}  // namespace engine::geometry
