// The edge contour: one turn around each outline, sewn after a fill's rows
// so that the border is sharp.
//
//   appendEdgeContour(runs, {shape.rings, shape.holes}, pullCompMm, stitchMm);
#pragma once

#include <vector>

#include "engine/geometry/point.h"

namespace engine::stitch::fill {

// Appends to the last run, for each outline (not hole) of the rings grown
// by the pull compensation (the rings themselves when growing fails), in
// ring order: a straight connector to the outline's vertex nearest the
// needle and one turn around it, in stitches of at most stitchMm. Nothing
// without runs.
void appendEdgeContour(std::vector<geometry::Line>& runs, const geometry::Rings& rings, const std::vector<bool>& holes,
                       double pullCompMm, double stitchMm);

// Steps of at most len from the line's last point to q (q included).
void appendCut(geometry::Line& line, geometry::Point q, double len);

}  // namespace engine::stitch::fill
