// Centre columns: a satin along one centre-line branch of a closed shape,
// each rung measured across the shape by rays to its outline, and the short
// satin across a small dot that has no centre line.
//
//   CentreColumn cover = centreColumn(branch, 0.4, 0, index);
//   CentreColumn under = centreColumn(branch, 1.5, kUnderlayInsetMm, index);
#pragma once

#include <optional>

#include "engine/geometry/region_index.h"
#include "engine/stitch/satin/skeleton_branches.h"

namespace engine::stitch::satin {

// The distance from c along the unit direction dir to the first crossing
// of the shape's outline within reach; nothing when there is none.
std::optional<double> outlineRay(const geometry::RegionIndex& shape, Point c, Point dir, double reach);

struct CentreColumn {
  geometry::Line run;
  double maxWidthMm = 0;
};

// Stations every ~spacing in effective length along the branch
// (max(2, round(length / spacing))), each rung square to the branch. Its
// half-widths come from rays to the outline on both sides (reach about
// 1.5 x the branch's median half-width): both hits centre the rung, one
// hit gives the half-width, none reuses the last for up to 2 stations,
// then the branch's own width. Rungs lose `inset` at both ends (underlay
// when inset > 0, keeping 0.5 mm of width unless robust); the cover is
// staggered. A robust open column limits how fast its rungs turn: by
// 2 x distance / max(0.5, width) radians between neighbours, so they never
// cross where the centre line kinks. Through rungsToStitches.
CentreColumn centreColumn(const Branch& branch, double spacing, double inset, const geometry::RegionIndex& shape,
                          bool robust = false);

// Across the ring's principal axis: its extent along the axis trimmed by
// min(spacing / 2, 10 %) at each end, max(2, round(extent / spacing)) + 1
// stations, each rung spanning the ring's crossing along the normal.
CentreColumn smallRingColumn(const geometry::Ring& ring, double spacing);

}  // namespace engine::stitch::satin
