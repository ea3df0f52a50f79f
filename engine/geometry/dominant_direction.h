// The direction most of a polyline's length runs along, such as the row
// direction of a fill's stitches.
//
//   double rows = dominantDirection(points);   // radians in [0, pi)
#pragma once

#include <vector>

#include "engine/geometry/point.h"

namespace engine::geometry {

// A length-weighted histogram of segment angles (modulo pi, one-degree bins,
// smoothed) gives a first estimate; the length-weighted mean of the doubled
// angles within 15 degrees of it refines it.
double dominantDirection(const std::vector<Point>& points);

}  // namespace engine::geometry
