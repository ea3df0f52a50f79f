// An anchor without handles: a corner of a polyline-like sub-path.
//
//   sub.anchors.push_back(model::cornerAnchor({3, 4}));
#pragma once

#include <optional>

#include "engine/model/path.h"

namespace engine::model {

inline Anchor cornerAnchor(Point p) { return {p, std::nullopt, std::nullopt, false}; }

}  // namespace engine::model
