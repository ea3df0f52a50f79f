// The underlay of stitched columns: walks along the centres of their wide
// stretches and zigzags across the widest, kept clear of the outline.
//
//   std::vector<Line> under = columnUnderlay(context.columns, index, "centerZigzag");
#pragma once

#include <string>
#include <vector>

#include "engine/geometry/region_index.h"
#include "engine/stitch/satin/column_stitcher.h"

namespace engine::stitch::satin {

// For every column, the stretches of chords at least 1.2 mm wide whose
// centre has 0.4 mm clearance: their centres as lines with 0.3 mm clearance
// in steps of at most 2 mm, sewn once for "centerWalk" and there and back
// for the other kinds. "zigzag" and "centerZigzag" add, over stretches at
// least 3.5 mm wide, a zigzag every 1.4 mm of rail advance between points
// 0.5 mm inside alternately the two ends (further in until they have 0.4 mm
// clearance), and the centres back to the start. Pieces closer than 3 mm to
// the previous run join it when the gap is clear; "centerZigzag" finally
// adds the single centre walk. Tiny jogs are removed and runs of two points
// closer than 0.3 mm dropped. Unknown kinds give nothing.
std::vector<Line> columnUnderlay(const std::vector<RecordedColumn>& columns, const geometry::RegionIndex& shape,
                                 const std::string& kind);

}  // namespace engine::stitch::satin
