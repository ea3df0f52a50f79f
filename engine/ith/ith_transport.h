// Carrying an in-the-hoop object's construction points from one version of
// its outline to the next, so openings, envelope axis, zipper and attached
// parts stay where they were on the shape when it is moved, scaled or edited.
//
// The points travel either through a caller's point map (the caller maps the
// list that ithCarriedPoints gives and hands the images back) or through the
// affine that takes the old outline onto the new one.
//
//   auto moved = transportIthParams(before, after, params, std::nullopt);   // the affine
//   std::vector<Point> pts = ithCarriedPoints(before, params);
//   for (Point& p : pts) p = mapPoint(p);
//   auto mapped = transportIthParams(before, after, params, pts);          // a point map
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"
#include "engine/result.h"

namespace engine::ith {

using Json = nlohmann::ordered_json;
using geometry::Point;

// The points of the params that move with the outline, in this order: per
// opening whose ring exists in oldPath, the point at its position along that
// ring (flattened at 0.025 mm); the envelope's start and end; the zipper's
// start, end and hardware centres; per attachment its position and the
// point 1 mm from it in the direction of its angle. Empty when the params
// hold none of these or are not a valid ITH record.
std::vector<Point> ithCarriedPoints(const model::Path& oldPath, const Json& params);

// The params with those points carried over: `mapped` holds the images of
// ithCarriedPoints(oldPath, params) in order; without it the affine between
// the two outlines maps them (pathPointMapper). Openings keep their length;
// each one's mapped point is projected onto its ring of newPath (nearest
// point, as a fraction of the ring's perimeter at 0.025 mm). When the
// sub-path count changed, an opening moves to the first new sub-path that has
// an anchor at the same point as one of its old ring's anchors, or past the
// last ring (which the workflow check refuses) when none has. An attachment's
// angle becomes the direction of its mapped 1 mm vector.
//
// Nothing (the params stay as they are) when there is nothing to carry or
// no mapping: no points, or no `mapped` and no affine between the outlines.
// Fails with "model.invalid" for a record that is not valid ITH parameters,
// and with "ith.points" when `mapped` does not hold one finite point per
// carried point.
Result<std::optional<Json>> transportIthParams(const model::Path& oldPath, const model::Path& newPath,
                                               const Json& params, const std::optional<std::vector<Point>>& mapped);

}  // namespace engine::ith
