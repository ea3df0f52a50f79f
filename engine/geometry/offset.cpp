/*
 * Offsets closed rings by moving each vertex along its corner bisector, then discards results that
 * have collapsed or turned over. offsetRings sends each ring through offsetRing, which removes
 * duplicate points, moves the vertices and compares the areas before and after. An inset is
 * finally intersected with the region of its input rings, which a static cache keeps between
 * calls. offsetVertices uses the same vertex move without the cleaning or the checks.
 */
#include "engine/geometry/offset.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/geometry/keys.h"
#include "engine/geometry/region.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/weighted_cache.h"

namespace engine::geometry {

namespace {

// Moves every vertex along its bisector by d / max(bisector . normal, minDot),
// limited to `limit`.
Ring moveVertices(const Ring& ring, double d, double minDot, double limit) {
  const std::size_t n = ring.size();
  // The area's sign gives the winding, so a positive d moves outward whichever way the ring runs.
  const int s = signedArea(ring) >= 0 ? 1 : -1;
  Ring out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Point prev = ring[(i + n - 1) % n], cur = ring[i], next = ring[(i + 1) % n];
    const Point n1 = outwardNormal(prev, cur, s), n2 = outwardNormal(cur, next, s);
    const Point sum = n1 + n2;
    const double sumLen = length(sum);
    // The two normals cancel where the ring folds straight back on itself, which leaves no
    // bisector to normalise.
    if (sumLen < 1e-12) {
      out[i] = cur + n1 * d;
      continue;
    }
    const Point bisector = sum * (1 / sumLen);
    // Dividing by the cosine moves both edges by d: at a square corner it is 0.7071, so d = 1
    // steps 1.4142. At sharp corners it nears 0, and minDot and limit bound the step.
    const double step = std::min(std::fabs(d / std::max(dot(bisector, n1), minDot)), limit);
    out[i] = cur + bisector * (d < 0 ? -step : step);
  }
  return out;
}

// The even-odd region of the rings an inset is clipped to, remembered: a fill
// insets the same shape by several distances (its underlay, its router's
// shrunk rings).
Region clipRegion(const Rings& rings) {
  static SharedWeightedCache<Region> cache(64);
  std::string key;
  appendRingBits(key, rings);
  if (const Region* hit = cache.find(key)) return *hit;
  Region region = regionFromRings(rings);
  std::size_t points = 0;
  for (const Ring& r : rings) points += r.size();
  // A point is two doubles, so the weight is the input coordinates' size in bytes, not the
  // region's.
  cache.insert(key, region, 16 * points);
  return region;
}

}  // namespace

Point outwardNormal(Point a, Point b, int areaSign) {
  // With positive area the edge (0,0) to (10,0) has e = (1, 0) and gives (0, -1), away from a
  // square lying at larger y.
  const Point e = normalized(b - a);
  // Positive signed area (shoelace) turns left, so outward is to the right.
  return areaSign >= 0 ? Point{e.y, -e.x} : Point{-e.y, e.x};
}

std::optional<Ring> offsetRing(const Ring& ring, double d) {
  const Ring r = dedupeRing(ring, 1e-9);
  const double area = signedArea(r);
  if (r.size() < 3 || std::fabs(area) < 0.001) return std::nullopt;
  if (d == 0) return r;
  if (d < 0) {
    const Bounds b = pointsBounds(r);
    // An inset takes |d| from both sides: a 10 x 10 square passes at d = -4 but gives nothing at
    // -5.
    if (2 * std::fabs(d) >= std::min(b.width(), b.height())) return std::nullopt;
  }
  Ring out = moveVertices(r, d, 1e-6, 4 * std::fabs(d));
  const double outArea = signedArea(out);
  if (std::fabs(outArea) < 0.001 || (outArea > 0) != (area > 0)) return std::nullopt;
  // Written as a negated comparison so that a NaN area is rejected too.
  if (d < 0 && !(std::fabs(outArea) < std::fabs(area))) return std::nullopt;
  if (d > 0 && !(std::fabs(outArea) > std::fabs(area))) return std::nullopt;
  return out;
}

Ring offsetVertices(const Ring& ring, double d) {
  if (ring.size() < 3) return ring;
  return moveVertices(ring, d, 0.25, INFINITY);
}

Rings offsetRings(const Rings& rings, const std::vector<bool>& holes, double d) {
  Rings out;
  // Zero skips offsetRing and its area limit, so thin rings of three or more distinct points
  // survive.
  if (d == 0) {
    for (const Ring& r : rings) {
      Ring c = dedupeRing(r, 1e-9);
      if (c.size() >= 3) out.push_back(std::move(c));
    }
    return out;
  }
  Rings outlines, holeRings;
  bool outlineLost = false;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    // A ring without a flag counts as an outline.
    const bool hole = i < holes.size() && holes[i];
    auto moved = offsetRing(rings[i], hole ? -d : d);
    if (moved) {
      (hole ? holeRings : outlines).push_back(std::move(*moved));
    } else if (!hole) {
      outlineLost = true;
    }
  }
  // Copied, not moved, because the hole test below still reads outlines.
  out = outlines;
  for (Ring& h : holeRings) {
    // Holes are tested, by their first vertex, only when some outline vanished; otherwise each is
    // kept.
    const bool kept = !outlineLost || std::any_of(outlines.begin(), outlines.end(),
                                                  [&](const Ring& o) { return pointInRing(h.front(), o); });
    if (kept) out.push_back(std::move(h));
  }
  if (d < 0 && !out.empty()) {
    const Region clipped = regionIntersection(regionFromRings(out), clipRegion(rings));
    if (!clipped.empty()) return regionRings(clipped);
  }
  return out;
}

}  // namespace engine::geometry
