// Running stitch: lines of needle points along a path's sub-paths (or along
// the centre lines or the redwork route of the shape), each decorated with
// its stitch style.
//
//   RunningParams p = readRunningParams(object.params, snap);
//   auto lines = runningLines(object.path, p);        // each at least 2 points
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"
#include "engine/model/snap.h"
#include "engine/result.h"
#include "engine/stitch/running_styles.h"

namespace engine::stitch {

struct RunningParams {
  double stitchLenMm = 2.5;  // values below 0.1 sew at 0.1
  std::string route;         // "", "redwork" or "centerline"
  RunningStyle style;
  double redworkGapMm = 0;
  double dynamicStrength = 0;  // curve adaptation; 0 sews fixed lengths
};

// The running parameters of an object: absent values take the mode's
// defaults, the style widths and pitches their per-style defaults, and the
// curve adaptation the setting runningDynamicStrength.
RunningParams readRunningParams(const nlohmann::json& params, const model::Snap& snap);

// The centre lines and the redwork route come from the shape analysis
// elsewhere in the engine; the running generator takes them as functions so
// that it does not depend on how they are found.
struct RunningRoutes {
  // The centre lines of the path's shape, with their closed flags.
  std::vector<geometry::Polyline> (*centreLines)(const model::Path& path) = nullptr;
  // The double-pass redwork lines at step L, bridging gaps up to gapMm,
  // following curves within maxDeviation.
  std::vector<Line> (*redworkLines)(const model::Path& path, double L, double gapMm, double maxDeviation) = nullptr;
};

// The chord deviation that stitches may follow curves with: 0.6 / strength
// mm, unlimited (fixed lengths) for strength 0 or less.
double curveDeviation(double dynamicStrength);

// The step stitches are placed at before the style decorates them.
double baseStep(const RunningParams& p);

// The running lines of a path. A "redwork" or "centerline" route without its
// function in routes fails with "running.routeUnavailable".
Result<std::vector<Line>> runningLines(const model::Path& path, const RunningParams& p,
                                       const RunningRoutes& routes = {});

}  // namespace engine::stitch
