#include "engine/stitch/satin/ribbon_band.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/keys.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/stitch/satin/arc_line.h"

namespace engine::stitch::satin {

namespace {

constexpr double kFlattenMm = 0.05;
constexpr double kSampleMm = 0.4;
constexpr int kMinSamples = 240;
constexpr int kMaxSamples = 720;
constexpr double kFarShare = 0.15;
constexpr double kCapTurnDeg = 150;
constexpr double kShortRunShare = 0.4;
constexpr double kProbeSpacingMm = 0.5;
constexpr int kRefineSamples = 200;
constexpr int kRefineStride = 77;
constexpr int kRefineRounds = 3;
constexpr int kRefineSteps = 8;
constexpr double kMinHalfShare = 0.2;
constexpr double kCornerDeg = 45;
constexpr double kCornerEndShare = 0.05;
constexpr double kHintEndShare = 0.02;
constexpr double kHintMergeGap = 0.015;
constexpr double kAcrossSampleMm = 0.2;
constexpr int kAcrossSamples = 8;
constexpr double kAcrossSlackMm = 0.02;
constexpr std::size_t kCacheEntries = 512;
constexpr std::size_t kCacheBytes = 16000000;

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
  const auto key = [&](int i) {
    return alongX ? samples[static_cast<std::size_t>(i)].x : samples[static_cast<std::size_t>(i)].y;
  };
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
      if (std::min((i - j + n) % n, (j - i + n) % n) >= far)
        best = std::min(best, geometry::distanceSquared(p, samples[static_cast<std::size_t>(j)]));
      return true;
    };
    const int at = rank[static_cast<std::size_t>(i)];
    for (int r = at + 1; r < n && visit(r);) ++r;
    for (int r = at - 1; r >= 0 && visit(r);) --r;
    out[static_cast<std::size_t>(i)] = std::sqrt(best);
  }
  return out;
}

// Distance along the ring from `from` forwards to `to`.
double forwardGap(double from, double to, double len) {
  const double d = std::fmod(to - from, len);
  return d < 0 ? d + len : d;
}

// The largest distance between corresponding points of the two halves the
// caps at c0 and c1 cut the ring into: one from c0 forwards to c1, the
// other from c0 backwards to c1. Infinite when a half is too short. The
// search stops once the mismatch reaches `bound`: such caps lose anyway.
double halvesMismatch(const ArcLine& line, double c0, double c1, double bound = INFINITY) {
  const double len = line.length();
  const double forward = forwardGap(c0, c1, len), backward = len - forward;
  if (forward < kMinHalfShare * len || backward < kMinHalfShare * len) return INFINITY;
  double worst = 0;
  // The samples in a spread order (the stride is prime to their count), so
  // a losing pair of caps is found out after a few.
  for (int i = 0; i < kRefineSamples && worst < bound; ++i) {
    const int k = (i * kRefineStride) % kRefineSamples;
    const double f = static_cast<double>(k) / (kRefineSamples - 1);
    worst = std::max(worst, geometry::distanceSquared(line.pointAt(c0 + f * forward), line.pointAt(c0 - f * backward)));
  }
  return worst;
}

// The caps moved, each in turn and in ever finer steps, to where the two
// rails lie most alike, so the rungs between them run square.
void refineCaps(const ArcLine& line, double w, double at[2]) {
  const double len = line.length();
  double best = halvesMismatch(line, at[0], at[1]);
  for (int round = 0; round < kRefineRounds; ++round) {
    const double step = std::min(w, 0.05 * len) / kRefineSteps / std::pow(2.0, round);
    for (int cap = 0; cap < 2; ++cap) {
      const double from = at[cap];
      double choice = from;
      for (int k = -kRefineSteps; k <= kRefineSteps; ++k) {
        if (k == 0) continue;
        at[cap] = std::fmod(from + k * step + len, len);
        const double m = halvesMismatch(line, at[0], at[1], best);
        if (m < best) {
          best = m;
          choice = at[cap];
        }
      }
      at[cap] = choice;
    }
  }
}

// Where a rail turns by at least 45 degrees over +-reach of arc, the
// strongest turn within reach: distances along the rail.
std::vector<double> railCorners(const ArcLine& rail, double reach) {
  struct Turn {
    double at;
    double deg;
  };
  std::vector<Turn> turns;
  for (std::size_t i = 0; i < rail.points().size(); ++i) {
    const double s = rail.at(i);
    if (s - reach < 0 || s + reach > rail.length()) continue;
    const Point p = rail.pointAt(s);
    const Point in = p - rail.pointAt(s - reach), out = rail.pointAt(s + reach) - p;
    const double deg = turnDeg(in, out);
    if (deg >= kCornerDeg) turns.push_back({s, deg});
  }
  std::vector<double> out;
  for (const Turn& t : turns) {
    const bool strongest = std::none_of(turns.begin(), turns.end(), [&](const Turn& o) {
      return std::abs(o.at - t.at) <= reach && (o.deg > t.deg || (o.deg == t.deg && o.at < t.at));
    });
    if (strongest) out.push_back(t.at);
  }
  return out;
}

// The distance along `other` of its nearest point that faces `from` across
// the band: the straight line between them stays inside the band's ring,
// so a rail that comes back round beyond the outline is never taken.
// Nothing when no such point lies within `reach`.
std::optional<double> acrossPoint(Point from, const ArcLine& other, const geometry::RegionIndex& band, double reach) {
  struct Candidate {
    double d;
    double s;
  };
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i + 1 < other.points().size(); ++i) {
    const ArcLine::Foot foot = other.footOn(i, from);
    const double d = std::sqrt(foot.distanceSquared);
    if (d <= reach) candidates.push_back({d, foot.at});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& x, const Candidate& y) { return x.d < y.d; });
  for (const Candidate& c : candidates) {
    // Inside or on the outline all the way (a squared end's corner faces
    // the other rail along the end itself).
    const Point to = other.pointAt(c.s);
    const int samples = std::max(kAcrossSamples, static_cast<int>(std::ceil(c.d / kAcrossSampleMm)));
    bool across = true;
    for (int k = 1; k < samples && across; ++k) {
      const Point q = geometry::lerp(from, to, static_cast<double>(k) / samples);
      across = band.contains(q) || band.distance(q) <= kAcrossSlackMm;
    }
    if (across) return c.s;
  }
  return std::nullopt;
}

// Rung hints on both sides of each corner of a rail that comes close to
// the other rail across the band, so the rungs fan round the corner
// instead of cutting across it.
std::vector<RungHint> cornerHints(const RailPair& pair, const geometry::Ring& ring, double w) {
  const ArcLine a(pair.a, false), b(pair.b, false);
  if (!(a.length() > 0) || !(b.length() > 0)) return {};
  const geometry::RegionIndex band(geometry::Rings{ring});
  const double reach = std::max(0.4 * w, 0.3);
  std::vector<RungHint> hints;
  const auto fromRail = [&](const ArcLine& self, const ArcLine& other, bool selfIsA) {
    for (const double s : railCorners(self, reach)) {
      const double f = s / self.length();
      if (f < kCornerEndShare || f > 1 - kCornerEndShare) continue;
      const Point corner = self.pointAt(s);
      const std::optional<double> near = acrossPoint(corner, other, band, 2 * w + 0.3);
      if (!near) continue;
      const bool close = geometry::distance(corner, other.pointAt(*near)) <= 1.2 * w;
      const double selfOffset = close ? w / 2 : w, otherOffset = close ? w : w / 2;
      for (const double side : {-1.0, 1.0}) {
        const double ts = (s + side * selfOffset) / self.length(), to = (*near + side * otherOffset) / other.length();
        hints.push_back(selfIsA ? RungHint{ts, to} : RungHint{to, ts});
      }
    }
  };
  fromRail(a, b, true);
  fromRail(b, a, false);
  std::erase_if(hints, [](const RungHint& h) {
    return h.ta < kHintEndShare || h.ta > 1 - kHintEndShare || h.tb < kHintEndShare || h.tb > 1 - kHintEndShare;
  });
  std::stable_sort(hints.begin(), hints.end(), [](const RungHint& x, const RungHint& y) { return x.ta < y.ta; });
  std::vector<RungHint> merged;
  for (std::size_t i = 0; i < hints.size();) {
    std::size_t j = i + 1;
    while (j < hints.size() && hints[j].ta - hints[j - 1].ta < kHintMergeGap) ++j;
    RungHint mean{0, 0};
    for (std::size_t k = i; k < j; ++k) {
      mean.ta += hints[k].ta / static_cast<double>(j - i);
      mean.tb += hints[k].tb / static_cast<double>(j - i);
    }
    if (merged.empty() || mean.tb > merged.back().tb) merged.push_back(mean);
    i = j;
  }
  return merged;
}

std::optional<Band> tracedBand(const model::Path& path, bool relaxed);

}  // namespace

std::optional<Band> ribbonBand(const model::Path& path, bool relaxed) {
  // Stroke pieces and style checks ask for the same bands again and again.
  static geometry::SharedWeightedCache<std::optional<Band>> cache(kCacheEntries, kCacheBytes);
  std::string key = relaxed ? "r|" : "s|";
  geometry::appendPathBits(key, path);
  if (const std::optional<Band>* hit = cache.find(key)) return *hit;
  std::optional<Band> band = tracedBand(path, relaxed);
  const std::size_t points = band ? band->pair.a.size() + band->pair.b.size() : 0;
  cache.insert(key, band, 16 * points);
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
    const double turn = turnDeg(t0, t1);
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
    at[k] =
        len *
        std::fmod(runs[static_cast<std::size_t>(k)].first + (runs[static_cast<std::size_t>(k)].count - 1) / 2.0, n) / n;
  }
  const double apart = std::min(std::abs(at[1] - at[0]), len - std::abs(at[1] - at[0]));
  if (apart < kFarShare * len) return std::nullopt;
  refineCaps(line, w, at);

  Band band;
  band.bandWidthMm = w;
  band.pair.a = line.between(at[0], at[1]);
  band.pair.b = line.between(at[1], at[0]);
  std::reverse(band.pair.b.begin(), band.pair.b.end());
  band.pair.hints = cornerHints(band.pair, ring, w);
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
