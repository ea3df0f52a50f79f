// Rings (closed point lists without the repeated first point): area, inside
// tests, and which rings are holes of which outlines.
//
//   double a = signedArea(ring);              // shoelace / 2
//   bool in = pointInRings(p, rings);         // even-odd over all rings
//   auto holes = holeFlags(rings);
//   auto parts = islands(rings, holes);       // each outline with its holes
#pragma once

#include <vector>

#include "engine/geometry/point.h"

namespace engine::geometry {

double signedArea(const Ring& ring);

// Crossing test: an edge counts when exactly one end lies above the point's
// y and the point lies left of the crossing.
bool pointInRing(Point p, const Ring& ring);
// Inside an odd number of the rings.
bool pointInRings(Point p, const Rings& rings);

// A ring is a hole when more than half of up to 5 of its vertices (taken at
// evenly spaced indices) lie inside an odd number of the other rings.
std::vector<bool> holeFlags(const Rings& rings);

struct Island {
  std::size_t outline;             // index into the rings
  std::vector<std::size_t> holes;  // indices into the rings
};
// Each outline with the holes whose first point lies in it, a hole going to
// the smallest (by area) such outline; holes inside no outline are dropped.
std::vector<Island> islands(const Rings& rings, const std::vector<bool>& holeFlags);

// The ring with its duplicate neighbours (within eps) and closing duplicate removed.
Ring dedupeRing(const Ring& ring, double eps);

}  // namespace engine::geometry
