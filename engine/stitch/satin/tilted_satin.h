// The tilted satin: a contour satin whose stitches slant along the line,
// each reaching from a station on the left edge to the right edge a few
// stations further on.
//
//   Line run = tiltedSatin(points, false, 3, 0.4, 30);
#pragma once

#include "engine/geometry/point.h"
#include "engine/stitch/satin/satin_params.h"

namespace engine::stitch::satin {

using geometry::Line;

// tiltDeg is clamped to +-75; a positive tilt leans the stitches back
// along the line. Per station i: the left point L(i), the right point at
// station i -+ p (p = round(width x tan|tilt| / spacing), at least 1;
// clamped on open lines, wrapped on closed ones) and L(i) again; towards
// the ends of open lines the slant fades so that the column ends square.
// Closed lines end at L(0). Nothing for degenerate lines.
Line tiltedSatin(const Line& points, bool closed, double width, double spacing, double tiltDeg,
                 const WidthFn& widthAt = {});

}  // namespace engine::stitch::satin
