// Manual stitching: every anchor of the path is a needle point, sewn in
// order (handles ignored), with long steps optionally split.
//
//   ManualParams p = readManualParams(object.params);
//   std::vector<Line> runs = manualRuns(object.path, p, snap.maxSatinStitchMm);
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::stitch {

using geometry::Line;

struct ManualParams {
  bool tie = true;        // false: the runs get no tie stitches
  bool splitLong = true;  // split steps longer than the largest stitch
};

ManualParams readManualParams(const nlohmann::json& params);

// One run per sub-path of at least 2 distinct points: its anchor points,
// back to the first for a closed sub-path; a point within 0.01 mm of the
// previous one is skipped. With splitLong and a positive finite maxLen, a
// step longer than maxLen is cut into ceil(length / maxLen) equal stitches.
std::vector<Line> manualRuns(const model::Path& path, const ManualParams& p, double maxLen);

}  // namespace engine::stitch
