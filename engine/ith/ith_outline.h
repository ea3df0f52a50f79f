// The outlines an in-the-hoop object is built on: the allowance outline
// (the shape grown by the seam allowance, where the placement line runs and
// the fabric is cut) and the front outline (the shape grown by the front
// seam offset, where the front fabric is tacked down).
//
//   auto cut = allowanceOutline(path, 5);   // Rings, or OutlineFault::Invalid / Limit
//   CalcResult<Rings> placement = placementOutline(path, params);
//   CalcResult<Rings> front = frontOutline(path, params);
#pragma once

#include "engine/geometry/point.h"
#include "engine/ith/ith_record.h"
#include "engine/model/path.h"
#include "engine/result.h"

namespace engine::ith {

using geometry::Rings;

enum class OutlineFault { Invalid, Limit };
// "invalid" or "limit", as the outline jobs answer them.
const char* outlineFaultName(OutlineFault fault);

// The path's rings moved outward by d: every sub-path must be closed with
// at least 3 anchors and 0 <= d <= 100. The rings are flattened at 0.025 mm
// (more than 20,000 points: Limit) and must be real, non-crossing rings.
// An outer ring (even nesting depth) grows by d with round joins and gaps
// narrower than 0.8 d closed; a hole shrinks by d; each must stay one ring,
// the result must not cross itself and must keep every ring's nesting
// depth (more than 60,000 points in all, or more than 2,000,000 edge pair
// tests in a crossing check: Limit). d = 0 gives the flattened rings.
// Remembered per path and distance.
Result<Rings, OutlineFault> allowanceOutline(const model::Path& path, double d);

// The allowance outline at allowanceMm; fails with "ith.error.allowance"
// or "ith.error.allowanceLimit" (stage "ith-placement").
CalcResult<Rings> placementOutline(const model::Path& path, const IthParams& params, const std::string& objectId = "");

// The path's rings when the front seam offset is 0, else the allowance
// outline at that offset; an offset above 5 or above the allowance, or an
// outline that does not build, fails with "ith.error.frontOffset" (or
// "ith.error.allowanceLimit"), stage "ith-front".
CalcResult<Rings> frontOutline(const model::Path& path, const IthParams& params, const std::string& objectId = "");

// True when no two edges of the rings properly cross (edges of a ring next
// to each other are not compared). Nothing when the check needs more than
// `budget` edge pair tests.
std::optional<bool> ringsCrossFree(const Rings& rings, std::size_t budget = 2'000'000);

}  // namespace engine::ith
