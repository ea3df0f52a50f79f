// Hidden travel: the jumps between a fill's runs sewn as travel stitches
// under objects sewn later, so that the covers hide them and no trim is
// needed.
//
// For each gap between two runs the straight line is tried (when the covers
// hide all of it but its ends), then a route inside one covering region,
// then a route through all of them; a route that would run along the fill's
// own outline is refused, since it would show at the edge.
//
//   std::vector<Line> joined = hideTravel(runs, fill, later, params.maxStitchLenMm);
//   auto lead = hiddenTravelBetween(needle, start, previousFill, later, 2.5);
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/stitch/fill/covers.h"

namespace engine::stitch::fill {

using geometry::Line;
using geometry::Point;

// Routes longer than this stay gaps.
inline constexpr double kMaxHiddenTravelMm = 90;
// Routes tried per object; past this the remaining gaps stay as they are.
inline constexpr int kHiddenTravelBudget = 2000;

// The inner points of a route (its own ends left out) as stitches of at
// most maxLen, steps below 0.05 mm skipped.
Line travelStitches(const Line& route, double maxLen);

// The runs with every gap that a route can hide joined into one run; the
// route is cut into stitches of at most max(0.4, stitchLen, or 4 when that
// is 0). Runs unchanged when nothing covers the object.
std::vector<Line> hideTravel(const std::vector<Line>& runs, const model::DesignObject& object, const ObjectList& later,
                             double stitchLen);

// The hidden travel from a to b (a and b included), for the compile between
// two objects; nothing for gaps below 0.05 mm or above 90 mm, or when no
// route hides it.
std::optional<Line> hiddenTravelBetween(Point a, Point b, const model::DesignObject& object, const ObjectList& later,
                                        double stitchLen);

}  // namespace engine::stitch::fill
