// A traced polyline as a path of anchors: points turning by at most the
// corner angle become smooth anchors with handles along the chord of their
// neighbours; sharper points (and an open line's ends) stay corners.
//
//   model::Subpath s = smoothPolyline(points, /*closed=*/true, 0.15);
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::trace {

// With smoothing s <= 0 or fewer than 3 points every point is a corner.
// Otherwise a point whose incoming vector a and outgoing vector b are longer
// than 1e-9 and turn by at most cornerDeg gets handles along the direction
// from its previous to its next point (chord length d): in-handle
// min(s d, |a| / 3) back, out-handle min(s d, |b| / 3) forward.
model::Subpath smoothPolyline(const std::vector<geometry::Point>& points, bool closed, double smoothing,
                              double cornerDeg = 60);

}  // namespace engine::trace
