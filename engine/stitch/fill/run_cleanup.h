// Clean-up of fill runs: short stitches at the outline merged or collapsed,
// and tiny stitches dropped where a straight chord inside the shape serves.
//
//   geometry::RegionIndex index(shape.rings);
//   Line clean = cleanFillRun(run, {.stitchMm = 4, .toleranceMm = 0.2}, index);
//   Line travel = dropTinyStitches(points, tinyStitchLength(4), 4, insideTest);
#pragma once

#include <functional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/geometry/region_index.h"

namespace engine::stitch::fill {

using geometry::Line;
using geometry::Point;

struct CleanupParams {
  double stitchMm = 3;     // L: no stitch made here is longer
  double toleranceMm = 0;  // F: how far rows reach past the outline (pull compensation)
};

// A stitch shorter than 0.4 mm at the outline, at most half of each
// neighbour, becomes its midpoint when the two new stitches stay within L
// and inside. Runs of fewer than 4 points stay as they are.
Line mergeEdgeStitches(const Line& run, const CleanupParams& p, const geometry::RegionIndex& index);

// Groups of up to 3 points closer than 0.4 mm to their successor become one
// point (the run's end where they end it, else the one nearest the outline)
// when the stitches around it stay within L and inside.
Line collapseTinyStitches(const Line& run, const CleanupParams& p, const geometry::RegionIndex& index);

// mergeEdgeStitches, then collapseTinyStitches.
Line cleanFillRun(const Line& run, const CleanupParams& p, const geometry::RegionIndex& index);

// The shortest stitch travel keeps: min(1.3, max(0.6, 0.3 stitchLen)).
double tinyStitchLength(double stitchLen);

using ChordInside = std::function<bool(Point, Point)>;

// Keeps the ends; skips an unprotected interior point closer than minLen to
// the last kept point when the chord from there to the next point is at
// most maxChord, inside, and passes within 0.4 mm of every point it skips.
Line dropTinyStitches(const Line& points, double minLen, double maxChord, const ChordInside& inside,
                      const std::vector<bool>* protect = nullptr);

}  // namespace engine::stitch::fill
