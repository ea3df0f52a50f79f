// Points, vectors and the small value types every geometry module shares.
//
// Lengths are millimetres, y grows downward (design coordinates).
//
//   Point a{0, 0}, b{3, 4};
//   double d = distance(a, b);   // 5
//   Ring square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
#pragma once

#include <cmath>
#include <vector>

namespace engine::geometry {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
inline Point operator*(double k, Point a) { return {a.x * k, a.y * k}; }
inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
inline double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
// sqrt(x*x + y*y), not hypot: hypot differs between C libraries.
inline double length(Point a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline double distance(Point a, Point b) { return length(a - b); }
inline double distanceSquared(Point a, Point b) {
  const Point d = a - b;
  return d.x * d.x + d.y * d.y;
}
inline Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
// The unit vector of a, or (0, 0) for a zero vector.
inline Point normalized(Point a) {
  const double l = length(a);
  return l > 0 ? Point{a.x / l, a.y / l} : Point{0, 0};
}
// The left normal of a direction (rotated a quarter turn).
inline Point leftNormal(Point t) { return {-t.y, t.x}; }

// A closed list of points without the repeated first point.
using Ring = std::vector<Point>;
// An open list of points.
using Line = std::vector<Point>;
using Rings = std::vector<Ring>;

struct Polyline {
  std::vector<Point> points;
  bool closed = false;
};

// An axis-aligned extent; empty while min > max.
struct Bounds {
  double minX = INFINITY;
  double minY = INFINITY;
  double maxX = -INFINITY;
  double maxY = -INFINITY;

  bool empty() const { return minX > maxX || minY > maxY; }
  void add(Point p) {
    if (p.x < minX) minX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.x > maxX) maxX = p.x;
    if (p.y > maxY) maxY = p.y;
  }
  void add(const Bounds& b) {
    if (b.empty()) return;
    add(Point{b.minX, b.minY});
    add(Point{b.maxX, b.maxY});
  }
  double width() const { return maxX - minX; }
  double height() const { return maxY - minY; }
  bool overlaps(const Bounds& b) const { return !(b.minX > maxX || b.maxX < minX || b.minY > maxY || b.maxY < minY); }
};

}  // namespace engine::geometry
