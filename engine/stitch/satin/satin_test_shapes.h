// Shapes the satin tests share: open lines, rails, rings, a capsule and a
// few letter-like outlines, as paths.
#pragma once

#include <cmath>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::stitch::satin::testing {

using geometry::Point;

inline model::Subpath polyline(const std::vector<Point>& points, bool closed) {
  model::Subpath sub;
  sub.closed = closed;
  for (const Point& p : points) sub.anchors.push_back({p, std::nullopt, std::nullopt, false});
  return sub;
}
inline model::Path openLine(const std::vector<Point>& points) { return {{polyline(points, false)}}; }
inline model::Subpath rect(double x, double y, double w, double h) {
  return polyline({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, true);
}
// A circle of radius r as a polygon of n points (counter-clockwise in y-down when flipped).
inline std::vector<Point> circle(Point c, double r, int n = 96) {
  std::vector<Point> out;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / n;
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return out;
}
// An arc of radius r from angle 0 to `turn` radians.
inline std::vector<Point> arc(double r, double turn, int n = 64) {
  std::vector<Point> out;
  for (int i = 0; i <= n; ++i) {
    const double a = turn * i / n;
    out.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return out;
}
// A capsule: a w x h stadium along x with round ends.
inline model::Path capsule(double length, double width) {
  std::vector<Point> pts;
  const double r = width / 2;
  for (int i = 0; i <= 24; ++i) {
    const double a = -3.14159265358979323846 / 2 + 3.14159265358979323846 * i / 24;
    pts.push_back({length - r + r * std::cos(a), r + r * std::sin(a)});
  }
  for (int i = 0; i <= 24; ++i) {
    const double a = 3.14159265358979323846 / 2 + 3.14159265358979323846 * i / 24;
    pts.push_back({r + r * std::cos(a), r + r * std::sin(a)});
  }
  return {{polyline(pts, true)}};
}
// A letter T: a 20 x 3 bar over a 3 x 17 stem.
inline model::Path letterT() {
  return {{polyline({{0, 0}, {20, 0}, {20, 3}, {11.5, 3}, {11.5, 20}, {8.5, 20}, {8.5, 3}, {0, 3}}, true)}};
}
// A letter O: a ring 3 mm wide.
inline model::Path letterO() { return {{polyline(circle({10, 10}, 10), true), polyline(circle({10, 10}, 7), true)}}; }
// A figure eight: two rings 2.5 mm wide touching in the middle.
inline model::Path figureEight() {
  std::vector<Point> outer;
  for (int i = 0; i < 160; ++i) {
    const double t = 2 * 3.14159265358979323846 * i / 160;
    // A peanut outline: radius swelling at top and bottom.
    const double r = 9 + 3 * std::cos(2 * t);
    outer.push_back({10 + r * std::sin(t) * 0.8, 14 + r * std::cos(t)});
  }
  return {{polyline(outer, true), polyline(circle({10, 7.5}, 3.5), true), polyline(circle({10, 20.5}, 3.5), true)}};
}

}  // namespace engine::stitch::satin::testing
