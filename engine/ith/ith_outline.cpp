#include "engine/ith/ith_outline.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/buffer.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/keys.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/segment_crossing.h"
#include "engine/geometry/weighted_cache.h"

namespace engine::ith {

namespace {

using geometry::Ring;

constexpr double kRingTolerance = 0.025;
constexpr std::size_t kMaxInputPoints = 20'000;
constexpr std::size_t kMaxOutputPoints = 60'000;
constexpr double kMinRingArea = 0.001;
constexpr double kMaxDistance = 100;
constexpr double kOwnSimplifyMm = 0.05;
constexpr double kCloseShare = 0.4;
constexpr double kCleanMm = 0.1;
constexpr double kSimplifyMm = 0.08;
constexpr double kMaxFrontOffset = 5;
constexpr double kDentMm = 0.01;

using Outcome = Result<Rings, OutlineFault>;

// How many of the other rings hold the ring's first point.
std::vector<int> nestingDepths(const Rings& rings) {
  std::vector<int> depths(rings.size(), 0);
  for (std::size_t i = 0; i < rings.size(); ++i) {
    for (std::size_t j = 0; j < rings.size(); ++j) {
      if (i != j && geometry::pointInRing(rings[i][0], rings[j])) ++depths[i];
    }
  }
  return depths;
}

std::size_t pointCount(const Rings& rings) {
  std::size_t n = 0;
  for (const Ring& r : rings) n += r.size();
  return n;
}

// True when every polygon's outline turns one way only (a dent shallower
// than the grid's rounding counts as straight) and no polygon has holes:
// closing such a region leaves it as it is.
bool convexRegion(const geometry::Region& region) {
  for (const geometry::RegionPolygon& polygon : region) {
    const Ring& r = polygon.outline;
    if (!polygon.holes.empty()) return false;
    for (std::size_t k = 0; k < r.size(); ++k) {
      const Point a = r[(k + r.size() - 1) % r.size()], b = r[k], c = r[(k + 1) % r.size()];
      const double span = geometry::distance(a, c);
      if (geometry::cross(b - a, c - b) < 0 && span > 0 && -geometry::cross(b - a, c - b) / span > kDentMm)
        return false;
    }
  }
  return true;
}

// An outer ring grown by d: round joins, narrow gaps closed, its outline
// cleaned; nothing unless exactly one ring remains.
std::optional<Ring> grownRing(const Ring& ring, double d) {
  const Ring own = geometry::simplifyRing(ring, kOwnSimplifyMm);
  auto grown = geometry::bufferShapes({own}, {}, d, false);
  if (!grown) return std::nullopt;
  // A convex region has no gap to close. Otherwise the closing of the ring
  // grown by d is the ring grown by 1.4 d and eroded by 0.4 d: growing the
  // few points of the ring costs far less than growing the grown outline's
  // many arc points again.
  geometry::Region closed;
  if (convexRegion(*grown)) {
    closed = std::move(*grown);
  } else {
    auto wider = geometry::bufferShapes({own}, {}, (1 + kCloseShare) * d, false);
    if (!wider) return std::nullopt;
    auto eroded = geometry::erodeRegion(*wider, kCloseShare * d);
    if (!eroded) return std::nullopt;
    closed = std::move(*eroded);
  }
  std::vector<Ring> kept;
  for (const geometry::RegionPolygon& polygon : closed) {
    Ring r = geometry::simplifyRing(geometry::cleanRing(polygon.outline, kCleanMm), kSimplifyMm);
    if (r.size() >= 3 && std::abs(geometry::signedArea(r)) >= kMinRingArea) kept.push_back(std::move(r));
  }
  if (kept.size() != 1) return std::nullopt;
  return std::move(kept.front());
}

// A hole shrunk by d; nothing unless exactly one ring remains.
std::optional<Ring> shrunkHole(const Ring& hole, double d) {
  auto eroded = geometry::erodeRegion(geometry::regionFromRings({hole}), d);
  if (!eroded) return std::nullopt;
  Rings rings = geometry::regionRings(*eroded);
  if (rings.size() != 1) return std::nullopt;
  return std::move(rings.front());
}

Outcome computeOutline(const model::Path& path, double d) {
  if (!(d >= 0 && d <= kMaxDistance)) return OutlineFault::Invalid;
  Rings rings;
  std::size_t points = 0;
  for (const model::Subpath& sub : path.subpaths) {
    if (!sub.closed || sub.anchors.size() < 3) return OutlineFault::Invalid;
    Ring r = geometry::flattenSubpath(sub, kRingTolerance);
    points += r.size();
    if (points > kMaxInputPoints) return OutlineFault::Limit;
    if (r.size() < 3 || std::abs(geometry::signedArea(r)) < kMinRingArea) return OutlineFault::Invalid;
    rings.push_back(std::move(r));
  }
  if (rings.empty()) return OutlineFault::Invalid;
  const auto free = ringsCrossFree(rings);
  if (!free) return OutlineFault::Limit;
  if (!*free) return OutlineFault::Invalid;
  if (d == 0) return rings;

  const std::vector<int> depths = nestingDepths(rings);
  Rings out;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    std::optional<Ring> moved = depths[i] % 2 == 0 ? grownRing(rings[i], d) : shrunkHole(rings[i], d);
    if (!moved) return OutlineFault::Invalid;
    out.push_back(std::move(*moved));
  }
  if (pointCount(out) > kMaxOutputPoints) return OutlineFault::Limit;
  const auto outFree = ringsCrossFree(out);
  if (!outFree) return OutlineFault::Limit;
  if (!*outFree || nestingDepths(out) != depths) return OutlineFault::Invalid;
  return out;
}

struct Edge {
  Point a, b;
  std::size_t ring, index;
  double minX, maxX, minY, maxY;
};

// Edges next to each other on one ring share a point and never count.
bool adjacent(const Edge& e, const Edge& f, const Rings& rings) {
  if (e.ring != f.ring) return false;
  const std::size_t n = rings[e.ring].size();
  return (e.index + 1) % n == f.index || (f.index + 1) % n == e.index;
}

}  // namespace

const char* outlineFaultName(OutlineFault fault) { return fault == OutlineFault::Limit ? "limit" : "invalid"; }

std::optional<bool> ringsCrossFree(const Rings& rings, std::size_t budget) {
  std::vector<Edge> edges;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    const Ring& ring = rings[r];
    for (std::size_t k = 0; k < ring.size(); ++k) {
      const Point a = ring[k], b = ring[(k + 1) % ring.size()];
      edges.push_back({a, b, r, k, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)});
    }
  }
  // Sweep along x: an edge meets only the edges whose x range is still open.
  std::stable_sort(edges.begin(), edges.end(), [](const Edge& e, const Edge& f) { return e.minX < f.minX; });
  std::vector<const Edge*> active;
  std::size_t tests = 0;
  for (const Edge& e : edges) {
    active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* f) { return f->maxX < e.minX; }),
                 active.end());
    for (const Edge* f : active) {
      if (f->maxY < e.minY || f->minY > e.maxY || adjacent(e, *f, rings)) continue;
      if (++tests > budget) return std::nullopt;
      if (geometry::segmentsCross(e.a, e.b, f->a, f->b)) return false;
    }
    active.push_back(&e);
  }
  return true;
}

Result<Rings, OutlineFault> allowanceOutline(const model::Path& path, double d) {
  static geometry::SharedWeightedCache<Outcome> cache(64);
  const std::string key = geometry::pathKey(path) + "@" + num::numberToText(d);
  if (const Outcome* hit = cache.find(key)) return *hit;
  Outcome outcome = computeOutline(path, d);
  const std::size_t bytes = outcome ? 16 * pointCount(*outcome) : 0;
  cache.insert(key, outcome, bytes);
  return outcome;
}

CalcResult<Rings> placementOutline(const model::Path& path, const IthParams& params, const std::string& objectId) {
  auto outline = allowanceOutline(path, params.allowanceMm);
  if (outline) return std::move(*outline);
  const bool limit = outline.error() == OutlineFault::Limit;
  return ithFailure(limit ? "allowanceLimit" : "allowance", "ith-placement", objectId);
}

CalcResult<Rings> frontOutline(const model::Path& path, const IthParams& params, const std::string& objectId) {
  const double offset = params.frontSeamOffsetMm;
  if (!(offset >= 0 && offset <= kMaxFrontOffset) || offset > params.allowanceMm) {
    return ithFailure("frontOffset", "ith-front", objectId);
  }
  auto outline = allowanceOutline(path, offset);
  if (outline) return std::move(*outline);
  const bool limit = outline.error() == OutlineFault::Limit;
  return ithFailure(limit ? "allowanceLimit" : "frontOffset", "ith-front", objectId);
}

}  // namespace engine::ith
