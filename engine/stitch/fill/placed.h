// Placed copies: an object drawn as a copy of another through its
// `stitchPlacement` matrix is generated in its own frame, so that every copy
// sews exactly as its source, and its stitches are then mapped back by the
// matrix. The objects that cover it are taken into that frame too.
//
//   auto prototype = placedObject(copy);            // the copy in its own frame
//   auto covers = placedCovers(copy, later);        // the later objects there
//   // generate with *prototype and covers, then map each point by the matrix
#pragma once

#include <vector>

#include "engine/geometry/affine.h"
#include "engine/model/design.h"
#include "engine/result.h"

namespace engine::stitch::fill {

// The object carried through m: its path points and handles, its params as
// the editor carries them (transformParams) and its placement composed with
// m; every number of path and params rounded to 9 decimals so that copies
// compare equal.
model::DesignObject mapObject(const model::DesignObject& object, const geometry::Affine& m);

// The object mapped by its placement's inverse, without the placement, under
// the id of its symmetry source when it has one. Fails with "singular
// affine transform" for a matrix that cannot be inverted.
Result<model::DesignObject> placedObject(const model::DesignObject& object);

// The later objects mapped by the inverse of the object's placement.
Result<std::vector<model::DesignObject>> placedCovers(const model::DesignObject& object,
                                                      const std::vector<const model::DesignObject*>& later);

}  // namespace engine::stitch::fill
