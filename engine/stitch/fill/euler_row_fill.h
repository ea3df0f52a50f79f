// Rows sewn as Euler tours: every row end is a node, every row an edge, the
// outline between consecutive row ends an edge of hidden travel; outline
// edges and shortest paths are doubled until every node is even, so each
// connected part of the shape is sewn as one run. The zigzag underlay is
// sewn this way.
//
//   std::vector<Line> runs = eulerRowFill(rings, rows);   // FillRows: angle, spacing, ...
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/stitch/fill/row_frame.h"

namespace engine::stitch::fill {

// Shapes with more row segments than this give no runs.
inline constexpr std::size_t kMaxEulerRowSegments = 3000;

// The runs in design coordinates; none for a shape without rows. With
// edgeContour, a tour that gives one run is followed by the edge contour.
std::vector<geometry::Line> eulerRowFill(const geometry::Rings& rings, const FillRows& rows, bool edgeContour = true);

}  // namespace engine::stitch::fill
