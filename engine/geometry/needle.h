// Placing needle points along lines: equal division, curve-following
// placement and lines split at their corners so that every corner gets a
// needle point.
//
//   auto pts = resample(line, 2.5);                      // equal stitches
//   auto pts = adaptiveResample(line, 2.5, 0.15);        // follows curves within 0.15 mm
//   auto pts = stitchSubpath(sub, 2.5, 0.1, 30, 0.15);   // flatten, corners, placement
#pragma once

#include <limits>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::geometry {

// The polyline (closed: with its closing segment) divided into n equal
// parts, n = round(length / L) (ceil with roundUp), at least 1 and at most
// 2^20; ends exactly on the last point (a closed line on its first). A zero
// length or L <= 0 gives the first point alone.
std::vector<Point> resample(const std::vector<Point>& points, double L, bool closed = false, bool roundUp = false);

// Stitches of at most max(0.1, L) that skip over points while the skipped
// points stay within maxDeviation of the stitch (or the stitch is shorter
// than min(shortMm, step)); a single segment longer than the step is divided
// evenly (into at most 2^20 parts). Keeps the first and last point.
std::vector<Point> adaptiveResample(const std::vector<Point>& points, double L, double maxDeviation,
                                    double shortMm = 0.8);

// Needle points on a line split at the given corner points (matched within
// 1e-6): each piece is placed alone (resample, or adaptiveResample when
// maxDeviation is finite), so that every corner receives a needle point. A
// closed line ends back on its first point.
std::vector<Point> stitchLine(const std::vector<Point>& points, const std::vector<Point>& cornerPoints, double L,
                              bool closed, double maxDeviation = std::numeric_limits<double>::infinity(),
                              bool roundUp = false);

// The anchors (not the ends of an open sub-path) whose incoming and outgoing
// tangents (handles, else neighbours) turn by more than angleDeg and whose
// neighbouring anchors are both at least 0.5 mm away; their indices.
std::vector<std::size_t> cornerAnchors(const model::Subpath& sub, double angleDeg = 30);

// Flattens the sub-path, then stitchLine with the corner anchors.
std::vector<Point> stitchSubpath(const model::Subpath& sub, double L, double tolerance, double cornerAngleDeg = 30,
                                 double maxDeviation = std::numeric_limits<double>::infinity());

}  // namespace engine::geometry
