// Cover-thin fills: a fill that leaves out the area later objects will
// cover (grown by a margin), sewing only what stays visible, its remaining
// parts linked by travel through the covered area.
//
//   auto runs = coverThinFill(fill, later, context);   // the underlay led into the cover
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/design.h"
#include "engine/result.h"
#include "engine/stitch/fill/covers.h"
#include "engine/stitch/fill/fill.h"

namespace engine::stitch::fill {

// Routes that link the remaining parts are at most this long.
inline constexpr double kMaxSpliceMm = 160;

// The fill without the area that its later fills and appliqués cover (not
// satins, gradient partners or open fills), each cover grown by max(0.75,
// 1.5 x this fill's spacing, 1.5 x a covering fill's spacing). Without such
// covers, or when they cover under 1 mm², the fill sews as usual. Slivers
// thinner than 0.85 mm are left out; the parts are joined by travel under
// the covers where a way of at most 160 mm exists. The cover runs go to
// the context's captureCover. The underlay of all parts is planned as one,
// towards the cover's first point and routed across the covered area, and
// sewn before the cover.
Result<std::vector<geometry::Line>> coverThinFill(const model::DesignObject& object, const ObjectList& later,
                                                  const FillContext& context);

}  // namespace engine::stitch::fill
