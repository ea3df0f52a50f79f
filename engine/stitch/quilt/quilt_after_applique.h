// A quilt sewn right after an appliqué of its colour starts where the
// appliqué's cover ended, by a short link inside the quilt's shape, instead
// of a jump or trim.
//
//   if (!joinQuiltAfterApplique(applique, quilt, needle, &lastRun, quiltItems))
//     notices.push_back({quilt.id, "quilt.joinUnavailable"});
#pragma once

#include <optional>

#include "engine/compile/plan_item.h"
#include "engine/model/design.h"

namespace engine::stitch::quilt {

// Joins the quilt's first run to the needle when the quilt may follow the
// appliqué without a trim: a cover other than "none", one colour, neither
// start locked, no trim after the appliqué or its last run (lastRun, the item
// added last), and a quilt run. When the needle itself is out of reach and
// the last run is a closed ring, up to 256 of its points are tried; the ring
// is then reopened to end at the point used. A quilt of one open run, which
// can be entered at its ends only, is tried again the same two ways with its
// route as started at its first anchor. The joined run continues from the
// previous one. False when no join was made.
bool joinQuiltAfterApplique(const model::DesignObject& applique, const model::DesignObject& quilt,
                            std::optional<geometry::Point> needle, compile::PlanItem* lastRun,
                            compile::Items& quiltItems);

}  // namespace engine::stitch::quilt
