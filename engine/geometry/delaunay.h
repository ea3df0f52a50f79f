// Delaunay triangulation of a point cloud and the alpha shape built on it:
// the outline of the triangles whose circumcircles are small, which follows
// the concave edge of a dense set of points such as a fill's needle points.
//
//   auto triangles = delaunay(points);           // indices into points
//   Rings outline = alphaShape(points, 1.5);     // largest ring first
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "engine/geometry/point.h"

namespace engine::geometry {

using Triangle = std::array<std::size_t, 3>;

// Incremental insertion in input order (Bowyer-Watson) into a super-triangle
// that is dropped at the end. Degenerate triangles are never removed.
std::vector<Triangle> delaunay(const std::vector<Point>& points);

// The boundary rings of the Delaunay triangles of circumradius at most alpha,
// over the points with duplicates (to 0.01 mm) removed; rings of 3 or more
// points, largest area first.
Rings alphaShape(const std::vector<Point>& points, double alpha);

}  // namespace engine::geometry
