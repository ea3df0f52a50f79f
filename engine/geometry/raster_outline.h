// The outline of a point cloud by a closing on a grid: every cell near a
// point is marked, the marks are eroded by the same disc, and the edge of
// what stays is traced. It outlines a fill's needle points where an alpha
// shape finds no single ring, such as a fill with long travel across it.
//
//   Rings rings = rasterOutline(points);              // largest first
//   Rings loose = rasterOutline(points, {.reach = 1.2});
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/point.h"

namespace engine::geometry {

struct RasterOutlineOptions {
  double reach = 0.85;                // the closing's radius, in median point spacings
  std::optional<double> minRingArea;  // mm²; twice the squared median spacing when not given
};

// Rings of 3 or more points, simplified to 0.9 cells, largest area first;
// none for fewer than 3 points. The grid has at most 600 cells a side: a
// larger cloud gets coarser cells and a reach of at least 1.2 cells.
Rings rasterOutline(const std::vector<Point>& points, const RasterOutlineOptions& options = {});

}  // namespace engine::geometry
