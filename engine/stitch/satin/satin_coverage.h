// Satin coverage: how much of a shape its stitches leave bare, to compare
// alternative ways of sewing it and to check letters.
//
//   double bare = uncoveredPercent(rings, runs);   // 0 ... 100
#pragma once

#include <vector>

#include "engine/geometry/point.h"

namespace engine::stitch::satin {

// On a 0.25 mm grid over the shape's bounding box, the percentage of grid
// points inside the shape that lie farther than one grid step from every
// stitch (stitches sampled every 0.125 mm); 0 for a shape without grid
// points. Grids above 4,000,000 points are coarsened to fit.
double uncoveredPercent(const geometry::Rings& rings, const std::vector<geometry::Line>& runs);

}  // namespace engine::stitch::satin
