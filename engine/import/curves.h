// Curve pieces both drawing importers build paths from: elliptical arcs as
// cubic Bézier pieces of at most a quarter turn, cubics appended to a
// sub-path, flattening within the import's budget, and affine maps of paths.
//
//   Subpath s;
//   s.anchors.push_back({start});
//   for (const Cubic& c : arcCubics({centre, {r, 0}, {0, r}}, 0, kPi, arcPieceCount(kPi, 1))) appendCubic(s, c);
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/affine.h"
#include "engine/geometry/cubic.h"
#include "engine/import/import_result.h"
#include "engine/model/path.h"

namespace engine::import {

using geometry::Cubic;
using geometry::Point;

// The ellipse point(t) = centre + u cos t + v sin t (u and v carry the radii).
struct ArcFrame {
  Point centre;
  Point u;
  Point v;
  Point at(double t) const;
};

// Pieces of at most 90 degrees, and at least minPieces, for a span in radians
// (callers keep it to a few turns; the count saturates rather than overflow).
int arcPieceCount(double span, int minPieces);

// The arc from parameter start over span (radians, negative runs backwards)
// in equal pieces, each a cubic whose handles lie along the tangents at
// 4/3 tan(piece / 4) of the frame's radii.
std::vector<Cubic> arcCubics(const ArcFrame& frame, double start, double span, int pieces);

// Sets the last anchor's out-handle to c.p1 and appends c.p3 with in-handle c.p2.
void appendCubic(model::Subpath& sub, const Cubic& c);

// The flattened sub-path (geometry::flattenSubpath), or nothing once the
// budget's flattened points run out.
std::optional<std::vector<Point>> flattenWithin(const model::Subpath& sub, double tolerance, ImportBudget& budget);

// Every anchor and handle mapped by m.
model::Path transformPath(const model::Path& path, const geometry::Affine& m);

}  // namespace engine::import
