// A polyline measured by arc length, as the satin builders walk it: the
// point and direction at any distance along it, wrapping on closed lines.
//
//   ArcLine line(points, closed);
//   Point p = line.pointAt(line.length() / 2);
#pragma once

#include <functional>
#include <vector>

#include "engine/geometry/point.h"

namespace engine::stitch::satin {

using geometry::Line;
using geometry::Point;

class ArcLine {
 public:
  ArcLine(Line points, bool closed);

  double length() const { return total_; }
  bool closed() const { return closed_; }
  const Line& points() const { return points_; }
  // Distance along the line of vertex i.
  double at(std::size_t i) const { return cumulative_[i]; }
  // s is clamped to [0, length] on open lines and wrapped on closed ones.
  Point pointAt(double s) const;
  // The unit direction of the segment holding s (+x on a line of no length).
  Point directionAt(double s) const;
  // The point of segment i (from vertex i to i + 1) nearest p: its squared
  // distance from p and its distance along the line.
  struct Foot {
    double distanceSquared;
    double at;
  };
  Foot footOn(std::size_t i, Point p) const;
  // The distance along the line of the point nearest p.
  double project(Point p) const;
  // The line from distance `from` forwards to `to` (past the end of a
  // closed line when to < from), with its vertices between.
  Line between(double from, double to) const;

 private:
  Line points_;  // closed lines repeat their first point at the end
  std::vector<double> cumulative_;
  double total_ = 0;
  bool closed_;
  double wrap(double s) const;
  std::size_t segmentOf(double s) const;
};

// The distance from p to the polyline (closed: with its closing segment).
double distanceToPolyline(Point p, const Line& points, bool closed);

// Drops every point where the line reverses by 160 degrees or more and one
// of its two segments is shorter than 1 mm, until none is left; the ends of
// open lines stay.
Line withoutSpikes(Line points, bool closed);

// The stations of a line spaced evenly in effective length, each step
// counting its length plus halfWidth(s) x min(turn, 0.3 rad), so that the
// spacing holds at the outer edge of curves: the distances along the line
// of max(1, round(total / spacing)) + 1 stations (open lines; closed ones
// take an even count and leave out the last, which repeats the first, so
// that alternating needles change sides at the seam too). Stations closer than
// 0.1 mm to the previous one are skipped.
std::vector<double> effectiveStations(const ArcLine& line, double spacing,
                                      const std::function<double(double along)>& halfWidth);

// The turn from direction a to direction b in degrees, 0 to 180.
double turnDeg(Point a, Point b);

}  // namespace engine::stitch::satin
