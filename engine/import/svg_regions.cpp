/*
 * Sorts the closed outlines of a path into regions by flattening each one to a ring and counting
 * how many other rings contain its first point. The rings only serve these tests: the returned
 * regions copy the original sub-paths, which works because outlines[i] always belongs to
 * path.subpaths[i]. Containment and edge tests are charged to the caller's budget before they run.
 * An empty list tells the caller to keep the path whole, while an error means the budget ran out.
 */
#include "engine/import/svg_regions.h"

#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/segment_crossing.h"
#include "engine/import/curves.h"

namespace engine::import {

namespace {

using geometry::Bounds;
using geometry::Point;
using geometry::Ring;

constexpr double kFlattenMm = 0.2;

// The area is stored without its sign, so the direction in which an outline is drawn does not
// matter.
struct Outline {
  Ring ring;
  Bounds box;
  double area = 0;
};

// Whether any two outlines with overlapping boxes have crossing edges; the
// answer is yes once the split's edge pairs run out.
Result<bool> outlinesCross(const std::vector<Outline>& outlines, ImportBudget& budget) {
  std::size_t pairsLeft = kSplitEdgePairs;
  for (std::size_t i = 0; i < outlines.size(); ++i) {
    for (std::size_t j = i + 1; j < outlines.size(); ++j) {
      const Ring& a = outlines[i].ring;
      const Ring& b = outlines[j].ring;
      if (!outlines[i].box.overlaps(outlines[j].box)) continue;
      const std::size_t pairs = a.size() * b.size();
      // Charges no more than this split may still use. Rings of 800 and 700 points make 560000
      // pairs, so at most 500000 are charged and the answer is yes without testing them.
      if (!ImportBudget::spend(budget.edgePairs, std::min(pairs, pairsLeft))) return tooComplex("region split");
      if (pairs > pairsLeft) return true;
      pairsLeft -= pairs;
      for (std::size_t p = 0; p < a.size(); ++p) {
        // The modulo joins the last point to the first, closing the ring.
        const Point a0 = a[p], a1 = a[(p + 1) % a.size()];
        for (std::size_t q = 0; q < b.size(); ++q) {
          if (geometry::segmentsCross(a0, a1, b[q], b[(q + 1) % b.size()])) return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

Result<std::vector<model::Path>> splitRegions(const model::Path& path, std::size_t maxRegions, ImportBudget& budget) {
  const std::vector<model::Path> none;
  if (path.subpaths.size() < 2) return none;
  std::vector<Outline> outlines;
  for (const model::Subpath& sub : path.subpaths) {
    if (!sub.closed) return none;
    auto ring = flattenWithin(sub, kFlattenMm, budget);
    if (!ring) return tooComplex("flattening");
    if (ring->size() < 3) return none;
    Outline o;
    o.box = geometry::pointsBounds(*ring);
    o.area = std::fabs(geometry::signedArea(*ring));
    o.ring = std::move(*ring);
    outlines.push_back(std::move(o));
  }
  const std::size_t n = outlines.size();
  std::vector<std::size_t> depth(n, 0);
  std::vector<std::size_t> outer;
  std::size_t points = 0;
  for (const Outline& o : outlines) points += o.ring.size();
  // Upper bound for the loop below, where every first point meets every other ring: three 4-point
  // rings cost 12 * 3 = 36.
  if (!ImportBudget::spend(budget.insideTests, points * n)) return tooComplex("region split");
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      if (i != j && geometry::pointInRing(outlines[i].ring.front(), outlines[j].ring)) ++depth[i];
    }
    if (depth[i] % 2 == 0) outer.push_back(i);
  }
  if (outer.size() < 2 || outer.size() > maxRegions) return none;
  auto crossing = outlinesCross(outlines, budget);
  if (!crossing) return crossing.error();
  if (*crossing) return none;
  std::vector<model::Path> regions(outer.size());
  std::vector<std::size_t> regionOf(n, 0);
  for (std::size_t k = 0; k < outer.size(); ++k) {
    regions[k].subpaths.push_back(path.subpaths[outer[k]]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (depth[i] % 2 == 0) continue;
    std::size_t best = 0;
    // With nested squares of side 100, 50, 30 and 10, the innermost hole lies in the outer
    // outlines of area 10000 and 900, and the smaller one wins.
    double bestArea = INFINITY;
    for (std::size_t k = 0; k < outer.size(); ++k) {
      const Outline& o = outlines[outer[k]];
      if (o.area < bestArea && geometry::pointInRing(outlines[i].ring.front(), o.ring)) {
        best = k;
        bestArea = o.area;
      }
    }
    regions[best].subpaths.push_back(path.subpaths[i]);
  }
  return regions;
}

}  // namespace engine::import
