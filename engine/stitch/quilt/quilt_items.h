// The quilt mode's compile items: one run per island route, each a ring the
// planned start may reopen at its seams.
//
//   {"quilt", stitch::quilt::quiltItems},   // engine/compile/mode_generators.cpp
#pragma once

#include "engine/compile/mode_generators.h"

namespace engine::stitch::quilt {

// Fails with "quilt.error.shapeRequired", "quilt.error.tooLarge" or
// "quilt.error.disconnected".
compile::CalcResult<compile::Items> quiltItems(const compile::ModeInput& in);

}  // namespace engine::stitch::quilt
