// Symmetry over JSON text: the one front through which the page (by the
// binding) and the parity corpus ask for an axis's transforms and joined
// symmetry's sectors, clips and components.
// Answers are a JSON value or an Error; a value's doubles are written in
// their shortest round-trip form, so equal texts mean equal bits.
//
//   joinedSymmetryQuery("components", R"({"path": {...}, "axis": {"center": {"x": 0, "y": 0},
//                        "angleDeg": 90, "count": 2}, "sector": 1, "widthProfile": null})");
//
// Queries and their arguments (axis as above, points as {"x", "y"}):
//   "transforms"     {axis}                              -> the 2·count transforms [a, b, c, d, e, f]
//                                                           (joined_sector.h: axisTransforms)
//   "sectorOf"       {axis, point}                       -> integer
//   "clampPoint"     {axis, sector, point, tolerance}    -> point
//   "clampPolyline"  {axis, sector, points, tolerance}   -> points
//   "clip"           {axis, sector, path}                -> path
//   "components"     {axis, sector, path, widthProfile}  -> {source, components: [{key, variants, path,
//                                                            centerline, profiles}]}
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/result.h"

namespace engine::model {

Result<nlohmann::json> joinedSymmetryQuery(std::string_view query, std::string_view argsJson);

}  // namespace engine::model
