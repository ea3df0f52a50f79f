// Satin outlines: the area a satin whose width varies along its path covers,
// as closed polylines, with rounded caps at its open ends.
//
// Each sub-path is flattened at 0.02 mm and resampled about every 0.1 mm;
// both sides are offset by half the profile's width along the normal, and an
// open end may get a cap: a curve through a tip ahead of the end whose
// length follows how fast the satin widens there (the stitch engine sews
// its zigzag across the same curve).
//
//   auto outlines = satinOutline(path, params, [](Point end, double half) { return true; });
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::model {

// Asked for each open end whose cap mode is "auto": the end point and the
// half width there; true draws the cap. No callback draws them all.
using CapAgrees = std::function<bool(Point end, double halfWidth)>;

// The outlines of the satin `params` on `path`: one closed polyline (without
// a repeated first point) per sub-path of at least two flattened points.
// Empty when the satin has no width profile for sub-path 0 (see
// effectiveWidthProfile); outlines of fewer than three points are dropped.
std::vector<std::vector<Point>> satinOutline(const Path& path, const nlohmann::json& params,
                                             const CapAgrees& agrees = nullptr);

}  // namespace engine::model
