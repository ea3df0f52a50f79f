// Footprints and stitch counts of single objects, as the object list, the
// status bar and the canvas's hit boxes show them.
//
//   CalcResult<geometry::Bounds> box = footprintOf(object, snap);   // mm
//   CalcResult<std::size_t> n = stitchCountOf(object, snap);
#pragma once

#include <cstddef>

#include "engine/compile/calculation_error.h"
#include "engine/geometry/point.h"
#include "engine/model/design.h"
#include "engine/model/snap.h"

namespace engine::checks {

using compile::CalcResult;

// The extent of the object's stitches when it is sewn as a design of its
// own (in-the-hoop objects: compiled alone), or of its path when it sews
// none. Remembered per object key and settings.
CalcResult<geometry::Bounds> footprintOf(const model::DesignObject& object, const model::Snap& snap);

// The number of needle points of the object compiled alone.
CalcResult<std::size_t> stitchCountOf(const model::DesignObject& object, const model::Snap& snap);

}  // namespace engine::checks
