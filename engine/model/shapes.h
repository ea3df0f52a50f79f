// The shapes generator's outlines: eighteen parametric shape kinds, each
// built inside a box from a few clamped parameters.
//
//   ShapeBox box{0, 0, 40, 30};
//   Path star = generateShapePath("star", box, {{"points", 6}, {"inner", 0.5}});
//
// Every shape is one closed sub-path ("donut": two, the hole by the even-odd
// rule), clockwise on screen from the top unless its construction says
// otherwise. Angles grow clockwise on screen (y points down).
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/model/path.h"

namespace engine::model {

struct ShapeBox {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};

// The outline of `shape` in `box`; `params` holds the shape's numeric
// parameters (missing or non-numeric ones take the kind's default, every
// value is clamped into its range). A shape outside the eighteen kinds has
// no outline: an empty path.
Path generateShapePath(std::string_view shape, const ShapeBox& box, const nlohmann::json& params);

// The trapezoid's side-angle range in degrees for a box: the slanted sides
// together never take more than 98% of the width.
struct AngleRange {
  double min;
  double max;
};
AngleRange trapezoidAngleRange(const ShapeBox& box);

}  // namespace engine::model
