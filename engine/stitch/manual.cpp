/*
 * Turns each sub-path's anchors into a run of needle points, all passing through one lambda that
 * drops near-duplicates and splits long steps.
 */
#include "engine/stitch/manual.h"

#include <cmath>

namespace engine::stitch {

namespace {

constexpr double kSamePointMm = 0.01;

// A value of another type, such as 1 or a string, counts as absent.
bool flagOr(const nlohmann::json& j, const char* key, bool fallback) {
  return j.is_object() && j.contains(key) && j[key].is_boolean() ? j[key].get<bool>() : fallback;
}

}  // namespace

ManualParams readManualParams(const nlohmann::json& params) {
  return {flagOr(params, "tie", true), flagOr(params, "splitLong", true)};
}

std::vector<Line> manualRuns(const model::Path& path, const ManualParams& p, double maxLen) {
  // An infinite, NaN or non-positive limit turns splitting off, which also guards the division
  // below.
  const bool split = p.splitLong && std::isfinite(maxLen) && maxLen > 0;
  std::vector<Line> runs;
  for (const model::Subpath& sub : path.subpaths) {
    if (sub.anchors.empty()) continue;
    Line run;
    const auto add = [&](geometry::Point q) {
      if (!run.empty()) {
        const geometry::Point from = run.back();
        const double len = geometry::distance(from, q);
        if (len <= kSamePointMm) return;
        if (split && len > maxLen) {
          // A 10 mm step with a 4 mm limit gives n = 3, so two points are added before q.
          const int n = static_cast<int>(std::ceil(len / maxLen));
          for (int k = 1; k < n; ++k) run.push_back(geometry::lerp(from, q, static_cast<double>(k) / n));
        }
      }
      run.push_back(q);
    };
    for (const model::Anchor& a : sub.anchors) add(a.p);
    // Going through add means a last anchor already on the first isn't doubled.
    if (sub.closed) add(sub.anchors.front().p);
    if (run.size() >= 2) runs.push_back(std::move(run));
  }
  return runs;
}

}  // namespace engine::stitch
