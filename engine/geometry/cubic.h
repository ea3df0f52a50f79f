// Cubic Bézier segments: evaluation, splitting and flattening to a tolerance.
//
//   Cubic c{{0, 0}, {0, 5}, {10, 5}, {10, 0}};
//   Point mid = c.at(0.5);
//   std::vector<Point> pts;
//   flattenCubic(c, 0.1, pts);   // appends the end points of the accepted pieces
#pragma once

#include <utility>
#include <vector>

#include "engine/geometry/point.h"

namespace engine::geometry {

struct Cubic {
  Point p0, p1, p2, p3;

  Point at(double t) const;
  // The unit-less derivative at t.
  Point derivative(double t) const;
  std::pair<Cubic, Cubic> split(double t) const;
};

// The flattening test: both inner control points lie within tolerance of the
// line through the end points (of the start point when the ends coincide).
bool cubicIsFlat(const Cubic& c, double tolerance);

// Halves the cubic at t = 0.5 until each piece is flat or 16 levels deep and
// appends each accepted piece's end point (not the start point).
void flattenCubic(const Cubic& c, double tolerance, std::vector<Point>& out);

// The cubic's length, measured on its flattening at 0.01 mm.
double cubicLength(const Cubic& c);

}  // namespace engine::geometry
