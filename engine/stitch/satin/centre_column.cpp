#include "engine/stitch/satin/centre_column.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "engine/geometry/numeric.h"
#include "engine/stitch/satin/arc_line.h"
#include "engine/stitch/satin/rungs_to_stitches.h"
#include "engine/stitch/satin/satin_params.h"

namespace engine::stitch::satin {

namespace {

constexpr double kPi = 3.14159265358979323846;
// A robust rung keeps this half-width when the inset comes off; a plain
// inset rung keeps this whole width.
constexpr double kMinHalfMm = 0.15;
constexpr double kMinInsetWidthMm = 0.5;
constexpr int kReuseStations = 2;
// A robust column's rungs turn by at most 2 radians per stroke width (at
// least 0.5 mm) of distance along it: a rung's end then moves no farther
// than the station spacing, so neighbouring rungs never cross.
constexpr double kTurnPerWidth = 2;
constexpr double kTurnWidthFloorMm = 0.5;
// Flared ends: where a branch runs into a junction or a blob its widths
// swell and shrink again; that stretch is no part of its stroke.
constexpr std::size_t kFlareMinPoints = 10;
constexpr std::size_t kFlareLookPoints = 28;
constexpr std::size_t kFlareKeepPoints = 6;
constexpr double kFlareMinMedianMm = 0.4;
constexpr double kFlareWide = 2;
constexpr double kFlareNarrow = 1.4;

// How many points at one end of the branch form a flared stretch: within
// its last 28 points the widths rise beyond 2 m and fall again to at most
// 1.4 m (m the median width); 0 when they do not.
std::size_t flaredEnd(const Branch& b, double m, bool atEnd) {
  const std::size_t n = b.points.size();
  bool flared = false;
  for (std::size_t k = 0; k < std::min(kFlareLookPoints, n); ++k) {
    const double w = b.widths[atEnd ? n - 1 - k : k];
    if (w > kFlareWide * m) {
      flared = true;
    } else if (flared && w <= kFlareNarrow * m) {
      return k;
    }
  }
  return 0;
}

// The open branch without its flared ends, when at least 6 points remain.
Branch withoutFlaredEnds(const Branch& b) {
  if (b.closed || b.points.size() < kFlareMinPoints) return b;
  const double m = medianWidth(b);
  if (!(m > kFlareMinMedianMm)) return b;
  const std::size_t head = flaredEnd(b, m, false), tail = flaredEnd(b, m, true);
  if ((head == 0 && tail == 0) || head + tail + kFlareKeepPoints > b.points.size()) return b;
  Branch out = b;
  out.points.assign(b.points.begin() + head, b.points.end() - tail);
  out.widths.assign(b.widths.begin() + head, b.widths.end() - tail);
  return out;
}

// Each station's unit direction: the line's own there; on a robust open
// column the direction between its neighbouring stations instead, whose
// change from station to station is limited (forwards, then backwards) so
// that a kink in the centre line does not swing the rungs across each other.
std::vector<Point> stationDirections(const ArcLine& line, const std::vector<double>& stations, double step, bool robust,
                                     const std::function<double(double)>& widthAt) {
  const std::size_t n = stations.size();
  std::vector<Point> dir(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double s = stations[i];
    dir[i] = geometry::normalized(line.pointAt(s + step) - line.pointAt(s - step));
    if (dir[i].x == 0 && dir[i].y == 0) dir[i] = line.directionAt(s);
  }
  if (!robust || line.closed() || n < 2) return dir;
  std::vector<double> angle(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Point between = geometry::normalized(line.pointAt(stations[std::min(n - 1, i + 1)]) -
                                               line.pointAt(stations[i == 0 ? 0 : i - 1]));
    if (between.x != 0 || between.y != 0) dir[i] = between;
    angle[i] = num::atan2(dir[i].y, dir[i].x);
    // Unwrapped, so that neighbours differ by less than half a turn.
    if (i == 0) continue;
    while (angle[i] - angle[i - 1] > kPi) angle[i] -= 2 * kPi;
    while (angle[i] - angle[i - 1] < -kPi) angle[i] += 2 * kPi;
  }
  const auto limit = [&](std::size_t i, std::size_t from) {
    const double most =
        kTurnPerWidth * std::abs(stations[i] - stations[from]) / std::max(kTurnWidthFloorMm, widthAt(stations[i]));
    angle[i] = std::clamp(angle[i], angle[from] - most, angle[from] + most);
  };
  for (std::size_t i = 1; i < n; ++i) limit(i, i - 1);
  for (std::size_t i = n - 1; i-- > 0;) limit(i, i + 1);
  for (std::size_t i = 0; i < n; ++i) dir[i] = {num::cos(angle[i]), num::sin(angle[i])};
  return dir;
}

}  // namespace

std::optional<double> outlineRay(const geometry::RegionIndex& shape, Point c, Point dir, double reach) {
  const std::vector<double> cuts = shape.segmentCuts(c, c + dir * reach);
  for (double t : cuts) {
    if (t > 1e-9 && t < 1) return t * reach;
  }
  return std::nullopt;
}

CentreColumn centreColumn(const Branch& input, double spacing, double inset, const geometry::RegionIndex& shape,
                          bool robust) {
  CentreColumn col;
  if (input.points.size() < 2) return col;
  const double step = std::max(0.1, std::min(spacing / 3, 0.2));
  const Branch b = resampledBranch(withoutFlaredEnds(input), step);
  const ArcLine line(b.points, b.closed);
  const double total = line.length();
  if (!(total > 0)) return col;
  std::vector<double> along(b.points.size());
  for (std::size_t i = 0; i < b.points.size(); ++i) along[i] = line.at(i);
  const auto widthAt = [&](double s) {
    const auto it = std::upper_bound(along.begin(), along.end(), s);
    const std::size_t i =
        it == along.begin() ? 0 : std::min(b.widths.size() - 1, static_cast<std::size_t>(it - along.begin()) - 1);
    return b.widths[i];
  };
  const double H = medianWidth(b) / 2;
  std::vector<double> stations = effectiveStations(line, spacing, [&](double s) { return widthAt(s) / 2; });
  if (stations.size() < 2 && !b.closed) stations = {0, total};

  const std::vector<Point> directions = stationDirections(line, stations, step, robust, widthAt);

  std::vector<Rung> rungs;
  double lastGood = -1;
  int reused = 0;
  for (std::size_t k = 0; k < stations.size(); ++k) {
    const double s = stations[k];
    const Point c = line.pointAt(s);
    const Point n = geometry::leftNormal(directions[k]);
    const double w = widthAt(s);
    const double guess = w / 2;
    const double reach = std::max({1.35 * H, H + 0.4, 1.6 * guess + 0.3});
    const auto left = outlineRay(shape, c, n, reach), right = outlineRay(shape, c, n * -1, reach);
    Point centre = c;
    double half;
    if (left && right) {
      const double span = std::min(*left + *right, std::max({1.5 * w, w + 0.8, 3 * H}));
      double offset = (*left - *right) / 2;
      const double maxOffset = std::max(0.35 * w + 0.2, 0.5 * H);
      offset = std::clamp(offset, -maxOffset, maxOffset);
      centre = c + n * offset;
      half = span / 2;
      lastGood = half;
      reused = 0;
    } else if (left || right) {
      const double hit = left ? *left : *right;
      half = hit <= 1.3 * guess + 0.3 ? hit : guess;
      lastGood = half;
      reused = 0;
    } else if (lastGood > 0 && reused < kReuseStations) {
      half = lastGood;
      ++reused;
    } else {
      half = std::min(guess, H);
    }
    half = inset > 0 && !robust ? std::max(kMinInsetWidthMm / 2, half - inset) : std::max(kMinHalfMm, half - inset);
    Rung r = rungBetween(centre - n * half, centre + n * half);
    rungs.push_back(r);
    col.maxWidthMm = std::max(col.maxWidthMm, r.widthMm);
  }
  col.run = rungsToStitches(rungs, {.closed = b.closed,
                                    .underlay = inset > 0,
                                    .stagger = inset <= 0,
                                    .staggerKeepHalfMm = kMinZigzagWidthMm / 2,
                                    .tripleNarrow = inset <= 0});
  return col;
}

CentreColumn smallRingColumn(const geometry::Ring& ring, double spacing) {
  CentreColumn col;
  if (ring.size() < 3) return col;
  Point mean{0, 0};
  for (Point p : ring) mean = mean + p;
  mean = mean * (1.0 / ring.size());
  double sxx = 0, sxy = 0, syy = 0;
  for (Point p : ring) {
    const Point d = p - mean;
    sxx += d.x * d.x;
    sxy += d.x * d.y;
    syy += d.y * d.y;
  }
  // The largest eigenvector of the covariance.
  const double angle = 0.5 * num::atan2(2 * sxy, sxx - syy);
  const Point axis{num::cos(angle), num::sin(angle)};
  const Point normal = geometry::leftNormal(axis);
  double lo = INFINITY, hi = -INFINITY;
  for (Point p : ring) {
    const double u = geometry::dot(p - mean, axis);
    lo = std::min(lo, u);
    hi = std::max(hi, u);
  }
  const double extent = hi - lo;
  if (!(extent > 0)) return col;
  const double trim = std::min(spacing / 2, 0.1 * extent);
  lo += trim;
  hi -= trim;
  const int n = std::max(2, static_cast<int>(num::jsRound((hi - lo) / std::max(kMinSpacingMm, spacing)))) + 1;
  const geometry::RegionIndex shape(geometry::Rings{ring});
  std::vector<Rung> rungs;
  for (int k = 0; k < n; ++k) {
    const Point c = mean + axis * (lo + (hi - lo) * k / (n - 1));
    // The crossings along the normal through c.
    const double reach = extent + 1;
    const std::vector<double> cuts = shape.segmentCuts(c - normal * reach, c + normal * reach);
    if (cuts.size() < 3) continue;
    const double first = cuts[1], last = cuts[cuts.size() - 2];
    const Rung r = rungBetween(c - normal * reach + normal * (2 * reach * first),
                               c - normal * reach + normal * (2 * reach * last));
    rungs.push_back(r);
    col.maxWidthMm = std::max(col.maxWidthMm, r.widthMm);
  }
  col.run = rungsToStitches(rungs, {});
  return col;
}

}  // namespace engine::stitch::satin
