// Giving a ring back the Bézier curves of the paths it was cut from: after
// a boolean operation a ring is a list of points; where it follows a source
// path, the source's cubic pieces replace its straight edges.
//
//   std::optional<model::Subpath> s = snapRingToCurves(ring, {sourceA, sourceB});
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::geometry {

// Each vertex takes its nearest point on the source cubics within 0.1 mm
// (box pre-test, 25 samples per cubic, then 10 ternary refinements).
// Consecutive vertices on the same source sub-path are joined by the piece
// of it between them (forward or backward, at most 2 cubic segments) when
// that piece stays within 0.2 mm of the straight edge and is at most 0.4 mm
// longer; a ring lying wholly on one closed source sub-path becomes that
// sub-path's anchors. Nothing when no edge was joined, or when a point of the
// result lies farther than 0.15 mm from the ring.
std::optional<model::Subpath> snapRingToCurves(const Ring& ring, const std::vector<model::Path>& sources);

}  // namespace engine::geometry
