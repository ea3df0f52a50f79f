// Redwork needle points: every section of the redwork graph stitched once,
// and each route laid out as its sections in route order, so that each line
// is sewn out and back over the same needle holes.
//
//   RunningRoutes routes{centerLines, redworkLines};
//   auto lines = redworkLines(path, 2.5, 0.8, INFINITY);   // one line per route
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"
#include "engine/stitch/redwork/redwork_graph.h"

namespace engine::stitch::redwork {

// Each section's needle points at step max(0.1, L) (a closed section at
// min(that, perimeter / 3)), corners kept, following curves within
// maxDeviation; its end points exact.
std::vector<std::vector<Point>> sectionStitches(const RedworkSummary& graph, double L, double maxDeviation);

// The route's points: its sections' stitches in order, reversed ones reversed.
std::vector<Point> routeStitches(const RedworkRoute& route, const std::vector<std::vector<Point>>& sections);

// One line per route of redworkGraph (path, gapMm); lines of fewer than 2
// points are dropped.
std::vector<std::vector<Point>> redworkLines(const model::Path& path, double L, double gapMm, double maxDeviation);

}  // namespace engine::stitch::redwork
