// A shape's first hole bridged into its outline: the outline and the hole
// opened side by side at a corner and joined into one ring, so a letter
// like "O" or "D" can be sewn as one column going round.
//
//   if (auto bridged = bridgedHoles(path)) compare(sew(path), sew(*bridged));
#pragma once

#include <optional>

#include "engine/model/path.h"

namespace engine::stitch::satin {

// All sub-paths closed, with a hole. At the first convex corner of an
// outline (turning 70 degrees or more) whose nearest hole point lies 0.6 to
// 6 mm away along a line inside the shape, the outline and that hole are
// both opened +-0.15 mm around the two points and joined into one ring; the
// other rings stay. Nothing when no corner qualifies.
std::optional<model::Path> bridgedHoles(const model::Path& path);

}  // namespace engine::stitch::satin
