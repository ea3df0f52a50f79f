// Fitting smooth Bézier anchors to a point list, with corners kept sharp.
//
//   model::Subpath s = fitCurve(points, /*closed=*/true, 0.1);
#pragma once

#include <vector>

#include "engine/geometry/cubic.h"
#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::geometry {

// Duplicates within 1e-6 are removed; fewer than 3 points give corner
// anchors. Vertices turning by more than cornerAngleDeg are corners (an open
// line's ends always are); a closed line with fewer than 2 corners splits at
// indices 0, n/4, n/2 and 3n/4. Each piece between splits is fitted with
// cubics (chord-length parameters, least-squares handle lengths along the
// end tangents, up to 6 Newton re-parametrisation rounds when the error is
// below 4 x tolerance, else a split at the worst point), at most 2048 cubics
// per call. Anchors are smooth except at corners; smoothJoins makes the seam
// of a closed line smooth too.
model::Subpath fitCurve(const std::vector<Point>& points, bool closed, double tolerance = 0.25,
                        double cornerAngleDeg = 42, bool smoothJoins = false);

// One piece of that fit: cubics through points, leaving the first along
// startTangent and arriving at the last along -endTangent (unit vectors),
// split at the worst point until within tolerance, at most 2048 cubics; two
// points give one straight cubic.
std::vector<Cubic> fitCubics(const std::vector<Point>& points, Point startTangent, Point endTangent, double tolerance);

}  // namespace engine::geometry
