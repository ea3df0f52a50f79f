/*
 * Treats the samples as nodes of a graph whose steps run forward only, so one pass in order
 * settles the least cost of each sample before any step leaves it. The links kept in from are then
 * followed back from the last sample and reversed into the walk.
 */
#include "engine/stitch/satin/shortest_walk.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/geometry/polyline.h"

namespace engine::stitch::satin {

Line shortestWalk(const Line& samples, const WalkLimits& limits, const std::function<double(double)>& stepCost,
                  const std::function<bool(Point, Point)>& allowed) {
  const std::size_t n = samples.size();
  if (n < 3) return samples;
  std::vector<double> best(n, INFINITY);
  std::vector<std::size_t> from(n, 0);
  best[0] = 0;
  // Samples lie in order along the line, so a stitch reaches forward only
  // until the samples get farther than the longest step.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (!std::isfinite(best[i])) continue;
    for (std::size_t j = i + 1; j < n; ++j) {
      const double length = geometry::distance(samples[i], samples[j]);
      // The next sample is exempt from the length limit and from allowed, and skips nothing. With
      // finite step costs every sample is therefore reachable and the trace back ends at sample 0.
      if (j > i + 1 && length > limits.maxStep) break;
      bool close = true;
      for (std::size_t k = i + 1; close && k < j; ++k) {
        close = geometry::distanceToSegment(samples[k], samples[i], samples[j]) <= limits.maxDeviation;
      }
      if (!close || (j > i + 1 && !allowed(samples[i], samples[j]))) continue;
      const double cost = best[i] + stepCost(length);
      if (cost < best[j]) {
        best[j] = cost;
        from[j] = i;
      }
    }
  }
  Line walk;
  for (std::size_t j = n - 1;; j = from[j]) {
    walk.push_back(samples[j]);
    if (j == 0) break;
  }
  std::reverse(walk.begin(), walk.end());
  return walk;
}

}  // namespace engine::stitch::satin
