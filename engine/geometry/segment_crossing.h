// Segment crossing: the one test of whether two segments cross, shared by
// the distance queries, the shape checks and the routers' crossing tests.
//
//   const SegmentSides s = segmentSides(a, b, c, d);
//   if (s.properCrossing()) hit = lerp(a, b, s.alongAb());   // the crossing point
//   bool crossed = segmentsCross(a, b, c, d);
#pragma once

#include "engine/geometry/point.h"

namespace engine::geometry {

// Where the ends of each segment lie against the other segment's line: the
// cross products, positive on the left, zero on the line.
struct SegmentSides {
  double c = 0, d = 0;  // c and d against the line a -> b
  double a = 0, b = 0;  // a and b against the line c -> d

  // True when the segments cross at one point inside both: each has its ends
  // strictly on the two sides of the other. Touching ends, an end on the
  // other segment and collinear overlaps do not count (nor NaN sides).
  bool properCrossing() const {
    return ((c > 0 && d < 0) || (c < 0 && d > 0)) && ((a > 0 && b < 0) || (a < 0 && b > 0));
  }
  // The crossing's parameter along a -> b and along c -> d (for a proper crossing).
  double alongAb() const { return a / (a - b); }
  double alongCd() const { return c / (c - d); }
};

inline SegmentSides segmentSides(Point a, Point b, Point c, Point d) {
  return {cross(b - a, c - a), cross(b - a, d - a), cross(d - c, a - c), cross(d - c, b - c)};
}

// True when the segments a -> b and c -> d properly cross (see properCrossing).
inline bool segmentsCross(Point a, Point b, Point c, Point d) { return segmentSides(a, b, c, d).properCrossing(); }

}  // namespace engine::geometry
