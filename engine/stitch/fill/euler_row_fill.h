// Rows sewn as Euler tours: every row end is a node, every row an edge, the
// outline between consecutive row ends an edge of hidden travel; outline
// edges and shortest paths are doubled until every node is even, so each
// connected part of the shape is sewn as one run. The zigzag underlay is
// sewn this way.
//
//   std::vector<Line> runs = eulerRowFill(rings, {.angleDeg = 45, .spacingMm = 2, .stitchMm = 3});
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/stitch/rows.h"

namespace engine::stitch::fill {

struct EulerRowParams {
  double angleDeg = 0;
  double spacingMm = 2;  // floored at 0.05
  double stitchMm = 3;   // floored at 0.3
  OffsetRule offsetRule;
  double pullCompMm = 0;
  double pullCompPct = 0;
  bool edgeContour = true;  // when the tour gives one run, follow it by the edge contour
};

// Shapes with more row segments than this give no runs.
inline constexpr std::size_t kMaxEulerRowSegments = 3000;

// The runs in design coordinates; none for a shape without rows.
std::vector<geometry::Line> eulerRowFill(const geometry::Rings& rings, const EulerRowParams& p);

}  // namespace engine::stitch::fill
