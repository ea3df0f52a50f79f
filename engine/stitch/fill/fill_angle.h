// The direction a fill's rows take once guide curves and angle lines are
// considered: underlays sew across it, gradients blend along it.
//
//   double a = effectiveFillAngle(params);              // degrees
//   if (auto d = guideDirection(params.guideCurve)) ...  // nothing for a zero-length guide
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/stitch/fill/fill_params.h"

namespace engine::stitch::fill {

// The guide's direction in degrees (a means (cos a, -sin a)) between its
// points at 45 % and 55 % of its length; nothing for a zero-length guide.
std::optional<double> guideDirection(const std::vector<geometry::Point>& guide);

// An applicable guide's direction (+90 degrees for rows across it); else,
// where angle lines apply, the axial mean of the lines' directions
// (angleDeg when it is undefined); else angleDeg.
double effectiveFillAngle(const FillParams& p);

}  // namespace engine::stitch::fill
