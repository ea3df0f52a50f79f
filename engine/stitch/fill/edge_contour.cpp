/*
 * Ends a fill with a turn around each outline, sewn on from the last needle point without starting
 * a new run. appendEdgeContour picks where to join each outline and leaves the cutting into
 * stitches to appendCut.
 */
#include "engine/stitch/fill/edge_contour.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/offset.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"

namespace engine::stitch::fill {

namespace {

constexpr double kContourSimplifyMm = 0.2;

}  // namespace

void appendCut(geometry::Line& line, geometry::Point q, double len) {
  const geometry::Point from = line.back();
  // 1 mm at len 0.4 gives ceil(2.5) = 3 equal steps; the 1e-9 keeps rounding from adding a step to
  // an exact multiple. The line must not be empty.
  const int steps = std::max(1, static_cast<int>(std::ceil(geometry::distance(from, q) / len - 1e-9)));
  for (int k = 1; k <= steps; ++k) line.push_back(geometry::lerp(from, q, static_cast<double>(k) / steps));
}

void appendEdgeContour(std::vector<geometry::Line>& runs, const geometry::Rings& rings, const std::vector<bool>& holes,
                       double pullCompMm, double stitchMm) {
  if (runs.empty() || runs.back().empty()) return;
  geometry::Rings grown = rings;
  if (pullCompMm > 0) {
    geometry::Rings g = geometry::offsetRings(rings, holes, pullCompMm);
    if (!g.empty()) grown = std::move(g);
  }
  // Growing can merge or drop rings, so the caller's flags may no longer fit.
  const std::vector<bool> grownHoles = geometry::holeFlags(grown);
  geometry::Line& last = runs.back();
  for (std::size_t r = 0; r < grown.size(); ++r) {
    if (grownHoles[r]) continue;
    const geometry::Ring ring = geometry::simplifyRing(grown[r], kContourSimplifyMm);
    if (ring.size() < 2) continue;
    std::size_t start = 0;
    for (std::size_t i = 1; i < ring.size(); ++i) {
      if (geometry::distance(ring[i], last.back()) < geometry::distance(ring[start], last.back())) start = i;
    }
    appendCut(last, ring[start], stitchMm);
    // The count runs to ring.size() itself to close the turn: 4 vertices from start 2 give 3, 0,
    // 1, 2.
    for (std::size_t i = 1; i <= ring.size(); ++i) appendCut(last, ring[(start + i) % ring.size()], stitchMm);
  }
}

}  // namespace engine::stitch::fill
