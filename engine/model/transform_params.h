// Stitch parameters carried by an affine transform, as the editor carries
// them when it moves, turns or mirrors an object or makes its symmetry
// copies. The engine maps them the same way: back through a placed copy's
// inverse placement to generate the copy in its source's frame (so the
// round trip gives the source's own parameters), and forward to move a
// split design's objects into their hoop.
//
//   json turned = transformParams(object.params, geometry::rotation(90, {0, 0}));
#pragma once

#include <nlohmann/json.hpp>

#include "engine/geometry/affine.h"

namespace engine::model {

// The image of an angle under m (affineAngle, in [0, 360)), exactly 180
// within 1e-9 of 180 and exactly 0 within 1e-9 of 0 or 360.
double imageAngle(const geometry::Affine& m, double angleDeg);

// A point record {x, y} moved by m; anything else comes back unchanged.
nlohmann::json transformPoint(const nlohmann::json& point, const geometry::Affine& m);

// For "fill" and "quilt" params: `angleDeg` becomes its image modulo 180.
// A fill's gradient also toggles `reversed` when that image lies in
// [180, 360), its `patternAngleDeg` turns the same way, and the points of
// its `fillAngleLines` and `guideCurve` move by m. A transform that only
// moves (its linear part is the identity) keeps every angle exactly. Other
// params come back unchanged.
nlohmann::json transformParams(const nlohmann::json& params, const geometry::Affine& m);

// An object record's `params` and every entry of its `paramsByMode` mapped
// by transformParams.
void transformRecordParams(nlohmann::json& record, const geometry::Affine& m);

}  // namespace engine::model
