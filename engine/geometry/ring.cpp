/*
 * Measures closed rings and sorts them into outlines with their holes. The crossing test in
 * pointInRing carries the rest: pointInRings and holeFlags flip a flag with each ring that holds
 * the point, and islands uses it together with signedArea. holeFlags comes first, and its flags go
 * to islands with the same ring list, since both work by index.
 */
#include "engine/geometry/ring.h"

#include <cmath>

namespace engine::geometry {

double signedArea(const Ring& ring) {
  const std::size_t n = ring.size();
  if (n < 3) return 0;
  double sum = 0;
  // j is the vertex before i, so the closing edge is included. A 2 x 2 square from the origin sums
  // to 8 and gives 4.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) sum += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
  return sum / 2;
}

bool pointInRing(Point p, const Ring& ring) {
  bool inside = false;
  const std::size_t n = ring.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point a = ring[j], b = ring[i];
    // The one-sided comparison counts a vertex level with p for just one of two edges passing
    // through it, and it skips level edges, which would divide by zero below.
    if ((a.y > p.y) != (b.y > p.y)) {
      const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

bool pointInRings(Point p, const Rings& rings) {
  bool inside = false;
  for (const Ring& r : rings) {
    if (pointInRing(p, r)) inside = !inside;
  }
  return inside;
}

std::vector<bool> holeFlags(const Rings& rings) {
  std::vector<bool> flags(rings.size(), false);
  for (std::size_t r = 0; r < rings.size(); ++r) {
    const Ring& ring = rings[r];
    if (ring.empty()) continue;
    const std::size_t samples = std::min<std::size_t>(5, ring.size());
    std::size_t insideCount = 0;
    for (std::size_t k = 0; k < samples; ++k) {
      // With 12 vertices this picks 0, 2, 4, 7 and 9.
      const Point p = ring[k * ring.size() / samples];
      bool inside = false;
      for (std::size_t o = 0; o < rings.size(); ++o) {
        if (o != r && pointInRing(p, rings[o])) inside = !inside;
      }
      if (inside) ++insideCount;
    }
    // A tie is not a hole: 2 of 4 samples fail, 3 of 4 pass.
    flags[r] = insideCount * 2 > samples;
  }
  return flags;
}

std::vector<Island> islands(const Rings& rings, const std::vector<bool>& holes) {
  std::vector<Island> out;
  std::vector<std::size_t> slot(rings.size(), 0);
  for (std::size_t r = 0; r < rings.size(); ++r) {
    if (!holes[r]) {
      slot[r] = out.size();
      out.push_back({r, {}});
    }
  }
  for (std::size_t h = 0; h < rings.size(); ++h) {
    if (!holes[h] || rings[h].empty()) continue;
    std::size_t best = rings.size();
    double bestArea = INFINITY;
    for (const Island& island : out) {
      const Ring& outline = rings[island.outline];
      const double area = std::fabs(signedArea(outline));
      if (area < bestArea && pointInRing(rings[h].front(), outline)) {
        best = island.outline;
        bestArea = area;
      }
    }
    if (best < rings.size()) out[slot[best]].holes.push_back(h);
  }
  return out;
}

Ring dedupeRing(const Ring& ring, double eps) {
  Ring out;
  for (const Point& p : ring) {
    // Compares with the last point kept, so small steps add up: with eps 1, points at 0, 0.6 and
    // 1.2 keep 0 and 1.2.
    if (out.empty() || distance(out.back(), p) > eps) out.push_back(p);
  }
  while (out.size() > 1 && distance(out.back(), out.front()) <= eps) out.pop_back();
  return out;
}

}  // namespace engine::geometry
