#include "engine/stitch/satin/ribbon_band.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/stitch/satin/arc_line.h"

namespace engine::stitch::satin {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFlattenMm = 0.05;
constexpr double kSampleMm = 0.4;
constexpr int kMinSamples = 240;
constexpr int kMaxSamples = 720;
constexpr double kFarShare = 0.15;
constexpr double kCapTurnDeg = 150;
constexpr double kShortRunShare = 0.4;
constexpr double kProbeSpacingMm = 0.5;

struct CapRun {
  int first;
  int count;
};

}  // namespace

std::optional<Band> ribbonBand(const model::Path& path, bool relaxed) {
  if (path.subpaths.size() != 1 || !path.subpaths[0].closed) return std::nullopt;
  const geometry::Ring ring = geometry::flattenSubpath(path.subpaths[0], kFlattenMm);
  if (ring.size() < 8) return std::nullopt;
  const ArcLine line(ring, true);
  const double len = line.length();
  if (!(len > 0)) return std::nullopt;
  const int n = std::clamp(static_cast<int>(num::jsRound(len / kSampleMm)), kMinSamples, kMaxSamples);
  std::vector<Point> samples(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) samples[static_cast<std::size_t>(i)] = line.pointAt(len * i / n);

  const int far = static_cast<int>(std::ceil(kFarShare * n));
  std::vector<double> across(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    double best = INFINITY;
    for (int j = 0; j < n; ++j) {
      const int gap = std::min((i - j + n) % n, (j - i + n) % n);
      if (gap < far) continue;
      best = std::min(best, geometry::distanceSquared(samples[static_cast<std::size_t>(i)], samples[static_cast<std::size_t>(j)]));
    }
    across[static_cast<std::size_t>(i)] = std::sqrt(best);
  }
  std::vector<double> sorted = across;
  std::sort(sorted.begin(), sorted.end());
  const double w = sorted[sorted.size() / 2];
  if (!(w > 0) || !std::isfinite(w)) return std::nullopt;

  const double window = std::max(2.5 * w, 3 * len / n);
  const double dt = std::min(0.2, len / (2.0 * n));
  const auto tangent = [&](double s) { return geometry::normalized(line.pointAt(s + dt) - line.pointAt(s - dt)); };
  std::vector<bool> cap(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double s = len * i / n;
    const Point t0 = tangent(s - window / 2), t1 = tangent(s + window / 2);
    const double turn = std::abs(num::atan2(geometry::cross(t0, t1), geometry::dot(t0, t1))) * 180 / kPi;
    cap[static_cast<std::size_t>(i)] = turn >= kCapTurnDeg;
  }
  // Runs of cap samples around the ring, starting after a non-cap sample.
  int begin = -1;
  for (int i = 0; i < n; ++i) {
    if (!cap[static_cast<std::size_t>(i)]) {
      begin = i;
      break;
    }
  }
  if (begin < 0) return std::nullopt;
  std::vector<CapRun> runs;
  for (int k = 1; k <= n; ++k) {
    const int i = (begin + k) % n;
    if (!cap[static_cast<std::size_t>(i)]) continue;
    if (!runs.empty() && (runs.back().first + runs.back().count) % n == i) {
      ++runs.back().count;
    } else {
      runs.push_back({i, 1});
    }
  }
  if (relaxed && runs.size() == 3) {
    int longest = 0;
    for (const CapRun& r : runs) longest = std::max(longest, r.count);
    std::vector<CapRun> kept;
    for (const CapRun& r : runs) {
      if (r.count >= kShortRunShare * longest) kept.push_back(r);
    }
    runs = kept;
  }
  if (runs.size() != 2) return std::nullopt;
  double at[2];
  for (int k = 0; k < 2; ++k) {
    // The circular mean of the run's positions is its middle sample.
    at[k] = len * std::fmod(runs[static_cast<std::size_t>(k)].first + (runs[static_cast<std::size_t>(k)].count - 1) / 2.0, n) / n;
  }
  const double apart = std::min(std::abs(at[1] - at[0]), len - std::abs(at[1] - at[0]));
  if (apart < kFarShare * len) return std::nullopt;

  Band band;
  band.bandWidthMm = w;
  band.pair.a = line.between(at[0], at[1]);
  band.pair.b = line.between(at[1], at[0]);
  std::reverse(band.pair.b.begin(), band.pair.b.end());
  return band;
}

std::optional<Band> consistentBand(const model::Path& path, bool relaxed) {
  std::optional<Band> band = ribbonBand(path, relaxed);
  if (!band) return std::nullopt;
  band->widestRungMm = railColumn(band->pair, {.spacing = kProbeSpacingMm}).maxWidthMm;
  const double w = band->bandWidthMm;
  if (band->widestRungMm > std::max(1.9 * w, w + 1.5)) return std::nullopt;
  return band;
}

}  // namespace engine::stitch::satin
