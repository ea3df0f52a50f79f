// Clean-up of fill runs: short stitches collapsed where they are not row ends at the outline,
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

// Groups of up to 3 points closer than 0.4 mm to their successor become one
// point (the run's end where they end it, else the one nearest the outline)
// when the stitches around it stay within L and inside; a group with two
// points at the outline (within F + 0.3 mm: row ends turning there) stays.
Line collapseTinyStitches(const Line& run, const CleanupParams& p, const geometry::RegionIndex& index);

// The clean-up of fill rows: tiny stitches collapsed, row ends at the
// outline kept (folding two of them into one point would leave the rows
// short of the edge).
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
