// Ring offsets: moving a ring's vertices along their corner bisectors.
//
//   auto inset = offsetRing(square10, -4);     // the 2 x 2 square
//   Rings grown = offsetRings(rings, holeFlags(rings), 0.5);
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/point.h"

namespace engine::geometry {

// Each vertex moves along the unit bisector of its two edge normals
// (outward for d > 0) by d / max(bisector . normal, 1e-6), at most 4 |d|;
// where the normals cancel, along the first normal by d. Nothing for a ring
// of |area| < 0.001, for an inset (d < 0) of 2 |d| or more of the smaller
// side of its bounding box, and for a result of |area| < 0.001, of flipped
// orientation, or that did not shrink (d < 0) or grow (d > 0).
std::optional<Ring> offsetRing(const Ring& ring, double d);

// Outlines move by d and holes by -d; holes no longer inside a remaining
// outline are dropped; an inset is intersected with the input rings (when
// that is not empty). d = 0 gives the rings without duplicate points.
Rings offsetRings(const Rings& rings, const std::vector<bool>& holeFlags, double d);

// Each vertex moved along its corner bisector by d / max(bisector . normal, 1/4).
Ring offsetVertices(const Ring& ring, double d);

// The outward unit normal of the edge a -> b of a ring whose signed area has
// the given sign (+1 or -1).
Point outwardNormal(Point a, Point b, int areaSign);

}  // namespace engine::geometry
