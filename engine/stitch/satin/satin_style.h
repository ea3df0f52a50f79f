// The satin style of a path: which column builder sews it. Two rails or a
// ring with one hole or a capsule band go as rails, stroke-like closed
// shapes along their centre lines, everything else as a contour satin.
//
//   std::string style = resolveSatinStyle(path, "auto");   // "rails", "centerline" or "contour"
#pragma once

#include <string>

#include "engine/model/path.h"

namespace engine::stitch::satin {

// "contour" stays "contour". Otherwise the automatic style: "rails" for
// ring pairs or a ribbon band whose widest column is at most 12 mm and not
// much wider than the shape's stroke; "contour" when a sub-path is open or
// the shape has no area; "centerline" when its thickness (4 area /
// perimeter) is within min(12, 0.6 x its larger side) and it has skeleton
// branches, or has none but small rings; else "contour". Requested
// "centerline" answers "rails" when the automatic style does, else
// "centerline" when the shape has branches or small rings, else "contour".
// Remembered per path and requested style.
std::string resolveSatinStyle(const model::Path& path, const std::string& requested);

}  // namespace engine::stitch::satin
