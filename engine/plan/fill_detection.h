// Recognising a fill among a machine file's bare stitches: the direction its
// rows run, how far apart they lie and the outline they cover, so that the
// stitch-file editor can turn the block back into a fill object.
//
//   if (auto fill = detectFill(block.stitches)) {
//     // fill->angleRad in [0, pi), fill->spacingMm, fill->boundary (largest ring first)
//   }
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/plan/stitch_plan.h"

namespace engine::plan {

struct FillRegion {
  double angleRad = 0;
  double spacingMm = 0.5;
  geometry::Rings boundary;
};

// Looks at the longest run of consecutive "stitch" entries only. Nothing
// when that run has fewer than minPoints points, its hull is smaller than
// 0.8 mm², or it sews less than 4.5 times its diameter (a fill sews far more
// thread than it is wide).
std::optional<FillRegion> detectFill(const std::vector<Stitch>& stitches, std::size_t minPoints = 8);

// The convex hull, counter-clockwise, without repeated or collinear points.
geometry::Ring convexHull(std::vector<geometry::Point> points);

}  // namespace engine::plan
