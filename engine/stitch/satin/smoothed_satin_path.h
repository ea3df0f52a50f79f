// A smoothed copy of a centre-line satin's outline: small wobbles of a
// traced or exported outline averaged out between its corners, so that the
// centre lines and rungs follow the stroke rather than its noise.
//
//   if (auto smooth = smoothedSatinPath(path)) compare(sew(path), sew(*smooth));
#pragma once

#include <optional>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::stitch::satin {

// The thickness 4 x area / perimeter of closed rings (holes taken off).
double ringsThickness(const geometry::Rings& rings);

// Nothing unless the anchors span a diagonal of at least 4 mm and the
// smoothing length f = min(clamp(1 % of the diagonal, 0.08, 0.3),
// thickness / 8) is at least 0.05 mm, and the shape's skeleton branches
// double each other at no more than 5 % of their points, before and after.
// Every sub-path is resampled every max(0.05, f / 4), its corners (turning
// 50 degrees or more over +-0.25 mm) kept, and the points between corners
// averaged over 1.5 f on each side.
std::optional<model::Path> smoothedSatinPath(const model::Path& path);

}  // namespace engine::stitch::satin
