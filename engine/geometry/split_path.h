// Cutting a path's area with a drawn line (the knife).
//
//   std::vector<model::Path> parts = splitPathByLine(path, stroke);   // [path] when nothing is cut
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::geometry {

// The line (points within 1e-6 mm merged; fewer than 2 points leave the
// path alone) is extended from both ends along its end segments to the
// nearest ring edge within the larger side of the path's bounds plus 10 mm.
// Both ends on one ring at different places: the polygon of the line and
// one arc of that ring divides the area into the parts inside and outside
// it. One end on an outline and the other on one of its holes: outline and
// hole are joined along the line into one ring (one path). Otherwise the
// line is extended to a box around the path, grown by half its larger side
// plus 10 mm, and closed along the box, and that polygon divides the area.
// A division leaving a part below 0.05 mm² is cancelled. Parts keep the
// curves of the path and of the preserve path.
std::vector<model::Path> splitPathByLine(const model::Path& path, const std::vector<Point>& line,
                                         const std::optional<model::Path>& preserve = std::nullopt);

}  // namespace engine::geometry
