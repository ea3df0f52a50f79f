#include "engine/stitch/satin/ribbon_band.h"

#include <algorithm>
#include <cmath>

#include "engine/compile/lru_cache.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/keys.h"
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
constexpr std::size_t kCacheEntries = 512;

struct CapRun {
  int first;
  int count;
};

// For each sample, the distance to the nearest sample at least `far` places
// away round the ring. The samples are searched outwards in the order of
// their longer axis, which stops once the gap along it alone exceeds the
// best distance found.
std::vector<double> acrossDistances(const std::vector<Point>& samples, int far) {
  const int n = static_cast<int>(samples.size());
  const geometry::Bounds box = geometry::pointsBounds(samples);
  const bool alongX = box.width() >= box.height();
  const auto key = [&](int i) { return alongX ? samples[static_cast<std::size_t>(i)].x : samples[static_cast<std::size_t>(i)].y; };
  std::vector<int> order(samples.size());
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
  std::vector<int> rank(samples.size());
  for (int r = 0; r < n; ++r) rank[static_cast<std::size_t>(order[static_cast<std::size_t>(r)])] = r;
  std::vector<double> out(samples.size());
  for (int i = 0; i < n; ++i) {
    const Point p = samples[static_cast<std::size_t>(i)];
    double best = INFINITY;
    const auto visit = [&](int r) {
      const int j = order[static_cast<std::size_t>(r)];
      const double dx = key(j) - key(i);
      if (dx * dx > best) return false;
      if (std::min((i - j + n) % n, (j - i + n) % n) >= far) best = std::min(best, geometry::distanceSquared(p, samples[static_cast<std::size_t>(j)]));
      return true;
    };
    const int at = rank[static_cast<std::size_t>(i)];
    for (int r = at + 1; r < n && visit(r);) ++r;
    for (int r = at - 1; r >= 0 && visit(r);) --r;
    out[static_cast<std::size_t>(i)] = std::sqrt(best);
  }
  return out;
}

std::optional<Band> tracedBand(const model::Path& path, bool relaxed);

}  // namespace

std::optional<Band> ribbonBand(const model::Path& path, bool relaxed) {
  // Stroke pieces and style checks ask for the same bands again and again.
  static compile::LruCache<std::optional<Band>> cache(kCacheEntries);
  const std::string key = (relaxed ? "r|" : "s|") + geometry::pathKey(path);
  if (const std::optional<Band>* hit = cache.get(key)) return *hit;
  std::optional<Band> band = tracedBand(path, relaxed);
  const double points = band ? static_cast<double>(band->pair.a.size() + band->pair.b.size()) : 0;
  cache.put(key, band, static_cast<double>(key.size()) + 16 * points);
  return band;
}

namespace {

std::optional<Band> tracedBand(const model::Path& path, bool relaxed) {
  if (path.subpaths.size() != 1 || !path.subpaths[0].closed) return std::nullopt;
  const geometry::Ring ring = geometry::flattenSubpath(path.subpaths[0], kFlattenMm);
  if (ring.size() < 8) return std::nullopt;
  const ArcLine line(ring, true);
  const double len = line.length();
  if (!(len > 0)) return std::nullopt;
  const int n = std::clamp(static_cast<int>(num::jsRound(len / kSampleMm)), kMinSamples, kMaxSamples);
  std::vector<Point> samples(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) samples[static_cast<std::size_t>(i)] = line.pointAt(len * i / n);

  const std::vector<double> across = acrossDistances(samples, static_cast<int>(std::ceil(kFarShare * n)));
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

}  // namespace

std::optional<Band> consistentBand(const model::Path& path, bool relaxed) {
  std::optional<Band> band = ribbonBand(path, relaxed);
  if (!band) return std::nullopt;
  band->widestRungMm = railColumn(band->pair, {.spacing = kProbeSpacingMm}).maxWidthMm;
  const double w = band->bandWidthMm;
  if (band->widestRungMm > std::max(1.9 * w, w + 1.5)) return std::nullopt;
  return band;
}

}  // namespace engine::stitch::satin
