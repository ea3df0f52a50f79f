/*
 * Turns a quilt object into running plan items, one per route from quiltRoutes in the same order,
 * with the start point settled first because it decides which route leads and where a ring opens.
 */
#include "engine/stitch/quilt/quilt_items.h"

#include "engine/stitch/quilt/quilt_routes.h"

namespace engine::stitch::quilt {

namespace {
constexpr double kClosedMm = 1e-7;
}

compile::CalcResult<compile::Items> quiltItems(const compile::ModeInput& in) {
  const model::DesignObject& o = in.object;
  // A locked start begins at the first anchor, in the plan and the preview alike.
  const std::optional<Point> startNear = o.startLocked ? firstAnchor(o.path)
                                         : in.planned  ? in.planned->startNear
                                                       : std::nullopt;
  auto routes = quiltRoutes(o.path, readQuiltParams(o.params), startNear);
  if (!routes) return compile::fromError(routes.error());
  compile::Items items;
  for (QuiltRoute& route : *routes) {
    // Closure has to be read before the next line moves the points out of the route; a locked
    // start then leaves orient unset.
    const bool ring = geometry::distance(route.points.front(), route.points.back()) <= kClosedMm;
    compile::PlanItem run = compile::PlanItem::run(std::move(route.points));
    if (!o.startLocked) run.orient = ring ? "ring" : "open";
    run.routeSeams = std::move(route.seams);
    items.push_back(std::move(run));
  }
  return items;
}

}  // namespace engine::stitch::quilt
