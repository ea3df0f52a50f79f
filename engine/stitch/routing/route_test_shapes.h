// Shapes the router and joiner tests share.
#pragma once

#include "engine/geometry/point.h"

namespace engine::stitch::test_shapes {

// A U, 30 x 30 mm, whose 10 mm wide gap runs from y = 10 down to y = 30.
inline const geometry::Rings kU = {{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}};

}  // namespace engine::stitch::test_shapes
