#include "engine/stitch/quilt/quilt_after_applique.h"

#include <algorithm>
#include <cmath>

#include "engine/model/defaults.h"
#include "engine/stitch/quilt/quilt_routes.h"

namespace engine::stitch::quilt {

namespace {

using geometry::Point;
using nlohmann::json;

constexpr double kRunningCoverClearanceMm = 0.8;
constexpr double kRingCloseMm = 1e-6;
constexpr std::size_t kMaxRingTries = 256;

std::string textOr(const json& j, const char* key, const std::string& fallback) {
  return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : fallback;
}

double numberOr(const json& j, const char* key, double fallback) {
  return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<double>() : fallback;
}

}  // namespace

bool joinQuiltAfterApplique(const model::DesignObject& applique, const model::DesignObject& quilt, std::optional<Point> needle,
                            compile::PlanItem* lastRun, compile::Items& quiltItems) {
  const json& d = model::modeDefaults("applique");
  const std::string cover = textOr(applique.params, "coverStitch", d["coverStitch"].get<std::string>());
  if (cover == "none" || applique.colorId != quilt.colorId || applique.startLocked || quilt.startLocked) return false;
  if (applique.trimAfter == "trim" || !needle || !lastRun || !lastRun->isRun() || lastRun->trimAfter == "trim") return false;
  const auto first = std::find_if(quiltItems.begin(), quiltItems.end(), [](const compile::PlanItem& i) { return i.isRun() && i.points.size() >= 2; });
  if (first == quiltItems.end()) return false;
  const double clearance = cover == "running" ? kRunningCoverClearanceMm
                                              : numberOr(applique.params, "coverWidthMm", d["coverWidthMm"].get<double>()) / 2 + 0.05;
  const double step = std::clamp(readQuiltParams(quilt.params).stitchLenMm, 0.1, 5.0);
  const auto joined = [&](Point from) { return quiltJoin(first->points, from, quilt.path, clearance, step); };

  std::optional<std::vector<Point>> route = joined(*needle);
  std::vector<Point>& ring = lastRun->points;
  if (!route && ring.size() > 2 && geometry::distance(ring.front(), ring.back()) <= kRingCloseMm) {
    // Points spread over the ring, alternating between neighbours.
    const std::size_t n = ring.size() - 1, m = std::min(n, kMaxRingTries);
    const std::size_t half = (m + 1) / 2;
    for (std::size_t k = 0; k < m && !route; ++k) {
      const std::size_t index = ((k / 2) * n / half + k % 2) % n;
      route = joined(ring[index]);
      if (!route) continue;
      // The ring reopened to end at the point the quilt starts from.
      std::vector<Point> reopened(ring.begin() + static_cast<std::ptrdiff_t>(index) + 1, ring.end());
      reopened.insert(reopened.end(), ring.begin() + 1, ring.begin() + static_cast<std::ptrdiff_t>(index) + 1);
      reopened.insert(reopened.begin(), ring[index]);
      ring = std::move(reopened);
    }
  }
  if (!route) return false;
  first->points = std::move(*route);
  first->continueFromPrevious = true;
  first->orient.clear();
  if (first != quiltItems.begin()) std::rotate(quiltItems.begin(), first, first + 1);
  return true;
}

}  // namespace engine::stitch::quilt
