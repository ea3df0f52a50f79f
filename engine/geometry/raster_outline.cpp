#include "engine/geometry/raster_outline.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/polyline.h"
#include "engine/geometry/raster.h"
#include "engine/geometry/raster_fields.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/saturating_cast.h"

namespace engine::geometry {
namespace {

constexpr int kMaxCellsPerAxis = 600;

struct Grid {
  double x0 = 0, y0 = 0;  // the corner of cell (0, 0)
  double cell = 1;
  double radius = 1;  // mm
  int w = 0, h = 0;
};

Grid gridFor(const std::vector<Point>& points, double spacing, double reach) {
  double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (const Point& p : points) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  Grid g;
  g.cell = 0.4 * spacing;
  g.radius = reach * spacing;
  auto count = [&](double extent) { return num::saturatingCast<int>(std::ceil((extent + 4 * g.radius) / g.cell) + 2); };
  const int larger = std::max(count(maxX - minX), count(maxY - minY));
  if (larger > kMaxCellsPerAxis) {
    g.cell *= static_cast<double>(larger) / kMaxCellsPerAxis;
    g.radius = std::max(g.radius, 1.2 * g.cell);
  }
  g.w = count(maxX - minX);
  g.h = count(maxY - minY);
  g.x0 = minX - 2 * g.radius;
  g.y0 = minY - 2 * g.radius;
  return g;
}

// Marks every cell whose centre lies within the radius of a point.
Raster dilate(const std::vector<Point>& points, const Grid& g) {
  Raster r;
  r.w = g.w, r.h = g.h;
  r.mask.assign(static_cast<std::size_t>(g.w) * g.h, 0);
  r.pxPerMm = 1 / g.cell;
  r.cx0 = g.x0 + g.cell / 2;
  r.cy0 = g.y0 + g.cell / 2;
  const double r2 = g.radius * g.radius;
  for (const Point& p : points) {
    const int i0 = std::max(0, static_cast<int>(std::floor((p.x - g.radius - r.cx0) / g.cell)));
    const int i1 = std::min(g.w - 1, static_cast<int>(std::ceil((p.x + g.radius - r.cx0) / g.cell)));
    const int j0 = std::max(0, static_cast<int>(std::floor((p.y - g.radius - r.cy0) / g.cell)));
    const int j1 = std::min(g.h - 1, static_cast<int>(std::ceil((p.y + g.radius - r.cy0) / g.cell)));
    for (int j = j0; j <= j1; j++) {
      const double dy = r.cy0 + j * g.cell - p.y;
      for (int i = i0; i <= i1; i++) {
        const double dx = r.cx0 + i * g.cell - p.x;
        if (dx * dx + dy * dy <= r2) r.mask[static_cast<std::size_t>(j) * g.w + i] = 1;
      }
    }
  }
  return r;
}

// Keeps a marked cell only when every cell within the radius (in cells) is
// marked and inside the grid: its distance to the nearest unmarked cell,
// with the cells beyond the grid unmarked, exceeds the radius.
void erode(Raster& r, double radiusCells) {
  const std::vector<double> d = exactDistance(r);
  for (std::size_t k = 0; k < r.mask.size(); k++) r.mask[k] = d[k] > radiusCells ? 1 : 0;
}

}  // namespace

Rings rasterOutline(const std::vector<Point>& points, const RasterOutlineOptions& options) {
  if (points.size() < 3) return {};
  const double median = medianStep(points);
  const double spacing = median > 0 ? median : 1;
  const Grid g = gridFor(points, spacing, options.reach);
  Raster kept = dilate(points, g);
  erode(kept, g.radius / g.cell);
  std::vector<double> values(kept.mask.begin(), kept.mask.end());
  // Level 0.5 between 0 and 1 puts the crossings at the edge midpoints; the
  // saddles cut off the kept corners, so two cells touching at a corner stay
  // two rings. The erosion leaves the border cells empty: every line closes.
  const auto lines = isoLines(values, kept.w, kept.h, {0.5}, Saddle::Separate).front();
  const double minArea = options.minRingArea.value_or(2 * spacing * spacing);
  Rings rings;
  for (const IsoLine& line : lines) {
    if (!line.closed || line.points.size() < 3) continue;
    Ring ring;
    ring.reserve(line.points.size());
    for (const Point& p : line.points) ring.push_back(kept.centre(0, 0) + Point{p.x * g.cell, p.y * g.cell});
    ring = simplifyRing(ring, 0.9 * g.cell);
    if (ring.size() >= 3 && std::abs(signedArea(ring)) >= minArea) rings.push_back(std::move(ring));
  }
  std::stable_sort(rings.begin(), rings.end(),
                   [](const Ring& a, const Ring& b) { return std::abs(signedArea(a)) > std::abs(signedArea(b)); });
  return rings;
}

}  // namespace engine::geometry
