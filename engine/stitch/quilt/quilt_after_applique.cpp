#include "engine/stitch/quilt/quilt_after_applique.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/affine.h"
#include "engine/model/defaults.h"
#include "engine/stitch/fill/placed.h"
#include "engine/stitch/quilt/quilt_routes.h"

namespace engine::stitch::quilt {

namespace {

using geometry::Point;
using nlohmann::json;

constexpr double kRunningCoverClearanceMm = 0.8;
constexpr double kRingCloseMm = 1e-6;
constexpr std::size_t kMaxRingTries = 256;
constexpr double kRouteClosedMm = 1e-7;

std::string textOr(const json& j, const char* key, const std::string& fallback) {
  return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : fallback;
}

double numberOr(const json& j, const char* key, double fallback) {
  return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<double>() : fallback;
}

// The quilt's first route as started at its first anchor, in the quilt's
// own frame when it is a placed copy and mapped back; nothing when the
// quilt cannot be routed.
std::optional<std::vector<Point>> routeFromFirstAnchor(const model::DesignObject& quilt) {
  const model::DesignObject* source = &quilt;
  std::optional<model::DesignObject> prototype;
  if (quilt.stitchPlacement) {
    auto placed = fill::placedObject(quilt);
    if (!placed) return std::nullopt;
    prototype = std::move(*placed);
    source = &*prototype;
  }
  const std::optional<Point> anchor = firstAnchor(source->path);
  if (!anchor) return std::nullopt;
  auto routes = quiltRoutes(source->path, readQuiltParams(source->params), anchor);
  if (!routes || routes->empty()) return std::nullopt;
  std::vector<Point> points = std::move(routes->front().points);
  if (quilt.stitchPlacement) {
    for (Point& p : points) p = geometry::applyAffine(*quilt.stitchPlacement, p);
  }
  return points;
}

}  // namespace

bool joinQuiltAfterApplique(const model::DesignObject& applique, const model::DesignObject& quilt,
                            std::optional<Point> needle, compile::PlanItem* lastRun, compile::Items& quiltItems) {
  const json& d = model::modeDefaults("applique");
  const std::string cover = textOr(applique.params, "coverStitch", d["coverStitch"].get<std::string>());
  if (cover == "none" || applique.colorId != quilt.colorId || applique.startLocked || quilt.startLocked) return false;
  if (applique.trimAfter == "trim" || !needle || !lastRun || !lastRun->isRun() || lastRun->trimAfter == "trim")
    return false;
  const auto first = std::find_if(quiltItems.begin(), quiltItems.end(),
                                  [](const compile::PlanItem& i) { return i.isRun() && i.points.size() >= 2; });
  if (first == quiltItems.end()) return false;
  const double clearance = cover == "running"
                               ? kRunningCoverClearanceMm
                               : numberOr(applique.params, "coverWidthMm", d["coverWidthMm"].get<double>()) / 2 + 0.05;
  const double step = std::clamp(readQuiltParams(quilt.params).stitchLenMm, 0.1, 5.0);
  std::vector<Point>& ring = lastRun->points;
  const bool closedRing = ring.size() > 2 && geometry::distance(ring.front(), ring.back()) <= kRingCloseMm;
  // The route joined to the needle, else to one of up to 256 points spread
  // over a closed last run (alternating between neighbours), which is then
  // reopened to end at the point the quilt starts from.
  const auto join = [&](const std::vector<Point>& quiltRun) -> std::optional<std::vector<Point>> {
    const auto joined = [&](Point from) { return quiltJoin(quiltRun, from, quilt.path, clearance, step); };
    if (auto direct = joined(*needle)) return direct;
    if (!closedRing) return std::nullopt;
    const std::size_t n = ring.size() - 1, m = std::min(n, kMaxRingTries);
    const std::size_t half = (m + 1) / 2;
    for (std::size_t k = 0; k < m; ++k) {
      const std::size_t index = ((k / 2) * n / half + k % 2) % n;
      auto route = joined(ring[index]);
      if (!route) continue;
      std::vector<Point> reopened(ring.begin() + static_cast<std::ptrdiff_t>(index) + 1, ring.end());
      reopened.insert(reopened.end(), ring.begin() + 1, ring.begin() + static_cast<std::ptrdiff_t>(index) + 1);
      reopened.insert(reopened.begin(), ring[index]);
      ring = std::move(reopened);
      return route;
    }
    return std::nullopt;
  };

  std::optional<std::vector<Point>> route = join(first->points);
  const bool singleOpenRun =
      std::count_if(quiltItems.begin(), quiltItems.end(), [](const compile::PlanItem& i) { return i.isRun(); }) == 1 &&
      geometry::distance(first->points.front(), first->points.back()) > kRouteClosedMm;
  if (!route && singleOpenRun) {
    // An open route offers only its two ends: the route started at the
    // quilt's first anchor returns there and can be entered anywhere.
    if (auto started = routeFromFirstAnchor(quilt)) route = join(*started);
  }
  if (!route) return false;
  first->points = std::move(*route);
  first->continueFromPrevious = true;
  first->orient.clear();
  if (first != quiltItems.begin()) std::rotate(quiltItems.begin(), first, first + 1);
  return true;
}

}  // namespace engine::stitch::quilt
