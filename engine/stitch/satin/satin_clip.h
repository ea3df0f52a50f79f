// Keeping satin runs inside their shape: runs cut where they leave it, and
// stitches longer than the largest satin stitch split.
//
//   std::vector<Line> kept = clipSatinRuns(runs, index, 8);
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/geometry/region_index.h"

namespace engine::stitch::satin {

using geometry::Line;

// Every run cut to the inside of the shape (a piece whose midpoint lies
// outside by more than 1e-5 mm is dropped, splitting the run); pieces of
// fewer than 2 points vanish. With a minPoint above 0, points on nearly
// straight short stretches go: a point closer than minPoint to a neighbour
// and within 0.06 mm of the chord between its neighbours, where that chord
// is at most maxStitch long and keeps `clearance` from the outline (up to
// three passes). Stitches longer than maxStitch are split into
// ceil(length / maxStitch) parts whose split points are shifted alternately
// by +-min(0.06, 0.9 x slack) of the stitch, so that the splits of
// neighbouring stitches do not line up.
std::vector<Line> clipSatinRuns(const std::vector<Line>& runs, const geometry::RegionIndex& shape, double maxStitch,
                                double minPoint = 0, double clearance = 0);

}  // namespace engine::stitch::satin
