// The "contour" fill pattern: rings that follow the outline inwards at the
// row spacing, traced as iso-lines of the distance to the outside, joined
// ring to ring where a short inside step allows, and short centre lines
// through what the innermost ring leaves.
//
//   std::vector<Line> runs = contourFill(rings, 0.4, 3);
#pragma once

#include <vector>

#include "engine/geometry/point.h"

namespace engine::stitch::fill {

// The distance raster's scale, and the most rings traced.
inline constexpr double kContourPxPerMm = 8;
inline constexpr int kMaxContourLevels = 400;

// The shape's own rings, then every level of the distance to the outside
// from half a spacing inwards; nothing for an empty shape.
std::vector<geometry::Line> contourFill(const geometry::Rings& rings, double spacing, double stitchLen);

}  // namespace engine::stitch::fill
