/*
 * Estimates how much of a shape the stitches leave bare by sampling it on a grid. The runs first
 * mark the grid points near them, then each row is scanned for points inside the outline and those
 * without a mark are counted. Both stages share the same origin, step and row-by-row index, so the
 * step has to be settled before the first mark.
 */
#include "engine/stitch/satin/satin_coverage.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/flatten.h"

namespace engine::stitch::satin {

namespace {

constexpr double kGridMm = 0.25;
constexpr double kMaxGridPoints = 4e6;

}  // namespace

double uncoveredPercent(const geometry::Rings& rings, const std::vector<geometry::Line>& runs) {
  geometry::Bounds box;
  for (const geometry::Ring& ring : rings) {
    for (geometry::Point p : ring) {
      box.minX = std::min(box.minX, p.x);
      box.maxX = std::max(box.maxX, p.x);
      box.minY = std::min(box.minY, p.y);
      box.maxY = std::max(box.maxY, p.y);
    }
  }
  if (!(box.maxX >= box.minX) || !(box.maxY >= box.minY)) return 0;
  // A box of 1000 by 1000 mm has 16 million points at 0.25 and just over 4 million at 0.5, so it
  // ends at a step of 1 mm.
  double step = kGridMm;
  while (((box.maxX - box.minX) / step + 1) * ((box.maxY - box.minY) / step + 1) > kMaxGridPoints) step *= 2;
  const long w = static_cast<long>(std::floor((box.maxX - box.minX) / step)) + 1;
  const long h = static_cast<long>(std::floor((box.maxY - box.minY) / step)) + 1;
  std::vector<char> covered(static_cast<std::size_t>(w * h), 0);
  const auto mark = [&](geometry::Point p) {
    // Four columns from here hold every grid point within one step of p; clamping drops those off
    // the grid.
    const long i0 = static_cast<long>(std::floor((p.x - box.minX) / step)) - 1;
    const long j0 = static_cast<long>(std::floor((p.y - box.minY) / step)) - 1;
    for (long j = std::max(0L, j0); j <= std::min(h - 1, j0 + 3); ++j) {
      for (long i = std::max(0L, i0); i <= std::min(w - 1, i0 + 3); ++i) {
        const geometry::Point g{box.minX + i * step, box.minY + j * step};
        if (geometry::distanceSquared(g, p) <= step * step) covered[static_cast<std::size_t>(j * w + i)] = 1;
      }
    }
  };
  for (const geometry::Line& run : runs) {
    for (std::size_t k = 0; k < run.size(); ++k) {
      if (!std::isfinite(run[k].x) || !std::isfinite(run[k].y)) continue;
      if (k == 0) {
        mark(run[k]);
        continue;
      }
      const double len = geometry::distance(run[k - 1], run[k]);
      // Marks lie at most half a step apart, so their circles of one step overlap along the
      // stitch.
      const int n = std::max(1, static_cast<int>(std::ceil(len / (step / 2))));
      for (int s = 1; s <= n; ++s) mark(geometry::lerp(run[k - 1], run[k], static_cast<double>(s) / n));
    }
  }
  // Grid points inside (even-odd, with the crossing rule of pointInRing),
  // row by row: a point is inside when an odd number of the row's outline
  // crossings lie right of it.
  long inside = 0, bare = 0;
  std::vector<double> xs;
  for (long j = 0; j < h; ++j) {
    const double y = box.minY + j * step;
    xs.clear();
    for (const geometry::Ring& ring : rings) {
      // k trails e and starts at the last point, which adds the closing edge.
      for (std::size_t e = 0, k = ring.size() - 1; e < ring.size(); k = e++) {
        const geometry::Point a = ring[k], b = ring[e];
        // Counting one end of an edge but not the other takes a shared corner once and leaves out
        // level edges, which would divide by zero.
        if ((a.y > y) != (b.y > y)) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
    std::sort(xs.begin(), xs.end());
    // Never moves back within a row, as both x and the sorted crossings rise.
    std::size_t left = 0;  // crossings at or left of the point
    for (long i = 0; i < w; ++i) {
      const double x = box.minX + i * step;
      while (left < xs.size() && !(x < xs[left])) ++left;
      // With crossings at 0, 2, 8 and 10, x = 1 has three to its right and is inside; x = 5 has
      // two and lies in the hole.
      if ((xs.size() - left) % 2 == 0) continue;
      ++inside;
      if (!covered[static_cast<std::size_t>(j * w + i)]) ++bare;
    }
  }
  return inside > 0 ? 100.0 * static_cast<double>(bare) / static_cast<double>(inside) : 0;
}

}  // namespace engine::stitch::satin
