// Regions grown around rings and lines, regions eroded and closed: the
// stroke-built shapes that fills and covers are cut with.
//
//   Region band = bufferShapes({}, {centreLine}, 1.25, true).value();  // a 2.5 mm wide band
//   Region inner = erodeRegion(region, 0.3).value();
#pragma once

#include <vector>

#include "engine/geometry/region.h"

namespace engine::geometry {

// The union of each ring, each ring grown by d with round joins (convex
// corners get arc points every 15 degrees or less), a circle of radius d
// (24 points) at every line point and a rectangle of half-width d around
// every line segment. chunked selects chunkedUnion over robustUnion.
Result<Region> bufferShapes(const Rings& rings, const std::vector<Line>& lines, double d, bool chunked);

// The region minus the union of the strokes of its rings (half-width d
// rectangles per edge, circles at the vertices); remembered per (d, rings)
// in a 256-entry weighted cache.
Result<Region> erodeRegion(const Region& region, double d);

// The region grown by r (with the strokes of its outlines and holes) and
// eroded by r again: gaps narrower than 2 r close, wider holes stay.
Result<Region> closeRegion(const Region& region, double r);

// A circle of radius r as a ring of `points` points, the first at angle 0.
Ring circleRing(Point centre, double r, int points = 24);

}  // namespace engine::geometry
