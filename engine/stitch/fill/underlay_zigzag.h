// The zigzag underlay routed towards a target: narrow shapes walk their
// centre lines; branched shapes sew rows where they are wide and walk the
// narrow stretches, branch by branch along a tour of the skeleton; other
// shapes sew plain rows (or an Euler tour of them) in the better of the two
// directions across the fill.
//
//   std::vector<Line> under = routeZigzagUnderlay(rings, holes, params, coverStart, router);
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/stitch/fill/fill_params.h"
#include "engine/stitch/routing/in_shape_routers.h"

namespace engine::stitch::fill {

// Wider than this (mm), a part of the shape gets rows; narrower, a walk.
inline constexpr double kZigzagNarrowMm = 8;

// Each component of the shape routed on its own, all runs ordered to end
// near the target and joined by travel through the router.
std::vector<geometry::Line> routeZigzagUnderlay(const geometry::Rings& rings, const std::vector<bool>& holes,
                                                const FillParams& p, geometry::Point target, const RouteFn& router);

}  // namespace engine::stitch::fill
