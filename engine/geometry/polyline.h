// Point-list helpers: lengths, turns, tangents, simplification, clean-up and
// arc-length access.
//
//   double len = polylineLength(points, /*closed=*/false);
//   std::vector<Point> t = tangents(points, false);
//   std::vector<Point> s = simplify(points, 0.15);
//   PolylineWalker w(points, false);
//   auto [p, tangent] = w.at(w.length() / 2);
#pragma once

#include <vector>

#include "engine/geometry/point.h"

namespace engine::geometry {

double polylineLength(const std::vector<Point>& points, bool closed);

// The turn from direction a to direction b in degrees, in [0, 180].
double turnDegrees(Point a, Point b);

// Distance from p to the segment ab.
double distanceToSegment(Point p, Point a, Point b);
// The parameter in [0, 1] of the point of ab nearest to p.
double projectOnSegment(Point p, Point a, Point b);

// Per point the normalised sum of the unit directions of its adjacent
// segments (an open line's ends use their one segment); where that is
// undefined, the previous valid tangent, else +x.
std::vector<Point> tangents(const std::vector<Point>& points, bool closed);

struct Corner {
  std::size_t index;
  double turn;  // degrees
  int sign;     // +1 turning towards +cross, -1 the other way
  double d1;    // length of the incoming edge
  double d2;    // length of the outgoing edge
};
// The vertices turning by at least angleDeg (an open line's ends never).
std::vector<Corner> corners(const std::vector<Point>& points, bool closed, double angleDeg = 45);

// The median of the distances between consecutive points (the element at
// n / 2 of their sorted list); 0 for fewer than two points.
double medianStep(const std::vector<Point>& points);

// Douglas-Peucker with the given tolerance; the ends are kept.
std::vector<Point> simplify(const std::vector<Point>& points, double tolerance);
// Rings of up to 3 points stay; else Douglas-Peucker on the ring closed by its first point.
std::vector<Point> simplifyRing(const std::vector<Point>& ring, double tolerance);

// Up to 12 passes, stopping at 3 points: drops points closer than d to their
// predecessor, then points whose two neighbours are closer than d to each other.
std::vector<Point> cleanRing(const std::vector<Point>& ring, double d);

// Repeatedly removes a vertex whose turn is flatter than angleDeg (the angle
// at the vertex between its two edges exceeds it) and whose shorter adjacent
// edge is under shortMm.
std::vector<Point> dropFlatPoints(const std::vector<Point>& points, bool closed, double angleDeg = 160,
                                  double shortMm = 1);

// Each segment sewn forward, back and forward: p0, then per later point pi,
// pi-1, pi.
std::vector<Point> tripleRun(const std::vector<Point>& points);

// Arc-length access to a polyline (a closed one joined back to its start).
class PolylineWalker {
 public:
  PolylineWalker(std::vector<Point> points, bool closed);
  double length() const { return total_; }
  struct Sample {
    Point p;
    Point tangent;
  };
  // s clamped to [0, length]; the point is interpolated on its segment, the
  // tangent linearly between the directions at the segment's two ends (a
  // joint's direction is the normalised sum of its two segments' directions
  // when they differ by less than 30 degrees, else the segment's own).
  Sample at(double s) const;

 private:
  std::vector<Point> pts_;     // closed lines repeat the start at the end
  std::vector<double> cum_;    // arc length at each point
  std::vector<Point> segDir_;  // unit direction per segment
  double total_ = 0;
  bool closed_;
  Point jointDirection(std::size_t joint, std::size_t segment) const;
};

}  // namespace engine::geometry
