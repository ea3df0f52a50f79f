// Figure eights: shapes with two holes whose centre line crosses itself in
// the middle. They are sewn along that one crossing line, never cut into
// strokes or compared with bridged or smoothed copies.
//
//   if (!isFigureEight(path)) tryAlternatives(path);
#pragma once

#include "engine/model/path.h"

namespace engine::stitch::satin {

// Exactly two holes, every stroke piece a hole joined into the outline,
// and a skeleton branch that comes back across itself (within 0.7 mm, after
// at least 8 mm of its own length) at 35 to 145 degrees.
bool isFigureEight(const model::Path& path);

}  // namespace engine::stitch::satin
