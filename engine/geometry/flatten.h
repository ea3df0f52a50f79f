// Flattening design paths into point lists, and their extents.
//
//   std::vector<Point> ring = flattenSubpath(path.subpaths[0], 0.1);
//   Rings rings = pathRings(path);                 // every sub-path with > 1 point
//   std::vector<Polyline> lines = pathPolylines(path, 0.1);
//   Bounds b = pathBounds(path);                   // at 0.2 mm
#pragma once

#include <vector>

#include "engine/geometry/cubic.h"
#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::geometry {

using model::Anchor;
using model::Path;
using model::Subpath;

// The segment from anchor a to anchor b: the cubic [a.p, a.hOut or a.p,
// b.hIn or b.p, b.p]; straight when both handles are missing.
Cubic segmentCubic(const Anchor& a, const Anchor& b);
bool segmentIsStraight(const Anchor& a, const Anchor& b);

// The first anchor, then each segment's flattened end points (straight
// segments add only their end). A closed sub-path includes its closing
// segment and drops its last points while they lie within 1e-9 of the first.
std::vector<Point> flattenSubpath(const Subpath& sub, double tolerance = 0.1);

// The flattened sub-paths that have more than one point.
Rings pathRings(const Path& path, double tolerance = 0.1);

// Flattened sub-paths with consecutive points closer than 1e-6 merged and
// the closing duplicate dropped, kept when at least 2 points remain.
std::vector<Polyline> pathPolylines(const Path& path, double tolerance = 0.1);

// The extent of pathRings (empty when the path has none).
Bounds pathBounds(const Path& path, double tolerance = 0.2);
// The extent of every anchor and handle.
Bounds anchorBounds(const Path& path);
Bounds pointsBounds(const std::vector<Point>& points);

}  // namespace engine::geometry
