// The lines an in-the-hoop object sews: the closing seam along its outline
// with the openings left for turning or filling, and the placement and tack
// lines along its outlines.
//
//   CalcResult<Lines> seam = seamLines(path, params);             // with openings
//   CalcResult<Lines> tack = ithStepLines(path, params, "fix", false);
#pragma once

#include <string_view>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/ith/ith_record.h"
#include "engine/model/path.h"

namespace engine::ith {

using Lines = std::vector<geometry::Line>;

// The seam along every ring of the path (flattened at 0.025 mm), leaving
// out the openings when useOpenings is set: each opening is its length
// centred at position x perimeter (wrapping at the ring's start), openings
// that meet are merged, and what remains is sewn (a stretch across the
// ring's start in one piece). Needle points every stitchLenMm or less, on
// every turn of 30 degrees or more; with passes 2 each line runs back over
// itself (its turning point not repeated: n points become 2n - 1).
//
// Fails with stage "ith-seam": "ith.error.workflow" for a stitch length
// outside 0.1 to 12 mm; "ith.error.closed" for an open sub-path, one of
// fewer than 3 anchors, or a ring of fewer than 3 points or under 0.1 mm
// around; "ith.error.opening" for an opening on a ring that does not exist
// or of invalid numbers, a ring left without any seam, or a sewn stretch
// too short for two needle points.
CalcResult<Lines> seamLines(const model::Path& path, const IthParams& params, bool useOpenings = true,
                            const std::string& objectId = "");

// The lines of one workflow step: "seam" the seam lines (with the openings
// unless useOpenings is false; a kind other than "raw-edge" that should use
// openings but has none fails with "ith.error.opening"), "placement" the
// placement outline and "fix" the front outline, each sewn once around.
// Other steps sew no lines. Errors carry the stage "ith-seam",
// "ith-placement" or "ith-front".
CalcResult<Lines> ithStepLines(const model::Path& path, const IthParams& params, std::string_view stepKind,
                               bool useOpenings, const std::string& objectId = "");

}  // namespace engine::ith
