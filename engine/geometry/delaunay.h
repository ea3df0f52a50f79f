// Delaunay triangulation of a point cloud and the alpha shape built on it:
// the outline of the triangles whose circumcircles are small, which follows
// the concave edge of a dense set of points such as a fill's needle points.
//
//   auto triangles = delaunay(points);           // indices into points
//   Rings outline = alphaShape(points, 1.5);     // largest ring first
//   AlphaComplex complex(points);                // one triangulation for many radii
//   Rings tight = complex.rings(1.0), loose = complex.rings(3.0);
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

// The Delaunay triangles of a point cloud with their circumradii, over the
// points with duplicates (to 0.01 mm) removed and moved by a tiny fixed
// jitter; the rings of any alpha come from the one triangulation.
class AlphaComplex {
 public:
  explicit AlphaComplex(const std::vector<Point>& points);

  // The boundary rings of the triangles of circumradius at most alpha, in the
  // unmoved points; rings of 3 or more points, largest area first.
  Rings rings(double alpha) const;

 private:
  struct Sized {
    Triangle t;
    double radius;
  };
  std::vector<Point> points_;
  std::vector<Sized> triangles_;
};

// AlphaComplex(points).rings(alpha).
Rings alphaShape(const std::vector<Point>& points, double alpha);

}  // namespace engine::geometry
