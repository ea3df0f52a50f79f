// The affine transform that carries one version of a path onto another, for
// moving things attached to a path (guides, openings) along with an edit.
//
//   if (auto m = pathPointMapper(before, after)) guide = applyAffine(*m, guide);
#pragma once

#include <optional>

#include "engine/geometry/affine.h"
#include "engine/model/path.h"

namespace engine::geometry {

// The affine that maps every anchor point and handle of `from` onto `to`
// within 1e-6 mm, when both have the same sub-paths, anchors and present
// handles; nothing otherwise.
std::optional<Affine> pathPointMapper(const model::Path& from, const model::Path& to);

}  // namespace engine::geometry
