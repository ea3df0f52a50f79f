// Keeps a simplified and smoothed trace on the area of the outline it came
// from. Douglas-Peucker keeps points of the outline, so its chords cut
// convex stretches and the smoothing curves then bulge past them: small
// regions gain and their neighbours lose up to a few per cent of their area
// at a pixel's tolerance. This step moves the piece's inner anchors (with
// their handles) along their normals by one common distance, at most half
// the tolerance, so that the curve encloses with the original the area zero.
// A piece shared by two regions is converted once, so both stay alike.
//
//   model::Subpath s = smoothPolyline(simplified, closed, 0.15);
//   keepArea(s, original, closed, 0.1);
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::trace {

// Moves the anchors of `traced` (an open piece keeps its two end anchors) so
// that the signed area between it and `original` (the same direction, an
// open piece with the same ends) is zero, shifting by at most tolerance / 2.
void keepArea(model::Subpath& traced, const std::vector<geometry::Point>& original, bool closed, double tolerance);

}  // namespace engine::trace
