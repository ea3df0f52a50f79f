// Quilt routes: a closed shape filled with a running-stitch pattern clipped
// to it, sewn as one continuous route per island of the shape, without trims.
// The pattern and the outline become one planar network (the redwork graph);
// the route follows the pattern's strokes, sewing each line or ring whole,
// sews every section once ("double": twice) and travels over sewn sections
// or the outline where it must. Networks and routes are kept in two shared
// caches (by the path's text and the pattern's and route's settings).
//
//   QuiltParams p = readQuiltParams(object.params);
//   auto routes = quiltRoutes(object.path, p, needle);   // or "quilt.error." + code
//   auto joined = quiltJoin(routes->front().points, coverEnd, object.path, 0.8, 2.5);
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"
#include "engine/result.h"
#include "engine/stitch/quilt/quilt_walks.h"

namespace engine::stitch::quilt {

using geometry::Point;

struct QuiltParams {
  std::string pattern = "lines";
  double sizeMm = 10;  // clamped to [1, 100]
  double angleDeg = 0;
  double stitchLenMm = 2.5;     // clamped to [0.1, 5]
  std::string style = "plain";  // "plain", "bean" or "double"
};

// Absent or invalid values take the mode's defaults.
QuiltParams readQuiltParams(const nlohmann::json& params);

// One island of the quilt: the network of its pattern and rings, the
// strokes over it, and the island's rings (outline first).
struct IslandNetwork {
  redwork::RedworkSummary graph;
  std::vector<Stroke> strokes;
  geometry::Rings rings;
};

struct QuiltGeometry {
  std::vector<IslandNetwork> islands;
  std::size_t bytes = 0;  // its weight in the cache
};

// The islands' networks, as the routes use them: "shapeRequired",
// "tooLarge" and "disconnected" as for quiltRoutes.
Result<std::shared_ptr<const QuiltGeometry>> quiltGeometry(const model::Path& path, const QuiltParams& params);

struct QuiltRoute {
  std::vector<Point> points;
  // Route positions where a stretch of the route begins (0 first): where a
  // closed route may be reopened.
  std::vector<int> seams;
};

struct QuiltBudgets {
  std::size_t walk = 2'000'000;     // steps and relaxations of the stroke-following walk
  std::size_t pairing = 2'000'000;  // edge relaxations for pairing odd nodes
};

// One route per island, the island nearest startNear first and, when given,
// every route returning to its start. Errors (codes): "shapeRequired" for a
// path with no sub-path or an open or too short one, "tooLarge" past the
// pattern's or the route's limits, "disconnected" when a pattern part does
// not reach the rest; each prefixed "quilt.error.".
Result<std::vector<QuiltRoute>> quiltRoutes(const model::Path& path, const QuiltParams& params,
                                            std::optional<Point> startNear = std::nullopt,
                                            const QuiltBudgets& budgets = {});

// Where a quilt whose start is locked begins: the first anchor of its path
// (nothing for a path without anchors).
std::optional<Point> firstAnchor(const model::Path& path);

// The route started at point, which must lie in the shape (or on its
// border): reached by a straight link inside the shape within clearance,
// divided into steps of at most step. An open route is entered at whichever
// end is nearer (then the other); a closed one at the nearest of up to 64
// projections onto its segments, and reopened there. Nothing when no link
// fits.
std::optional<std::vector<Point>> quiltJoin(const std::vector<Point>& route, Point point, const model::Path& path,
                                            double clearance, double step);

}  // namespace engine::stitch::quilt
