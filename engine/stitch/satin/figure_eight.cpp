#include "engine/stitch/satin/figure_eight.h"

#include <algorithm>

#include "engine/geometry/flatten.h"
#include "engine/geometry/ring.h"
#include "engine/stitch/satin/skeleton_branches.h"

namespace engine::stitch::satin {

namespace {

constexpr double kFlattenMm = 0.05;
constexpr double kMinCrossingDeg = 35;

}  // namespace

bool isFigureEight(const model::Path& path) {
  const geometry::Rings rings = geometry::pathRings(path, kFlattenMm);
  const std::vector<bool> holes = geometry::holeFlags(rings);
  if (std::count(holes.begin(), holes.end(), true) != 2) return false;
  for (const Branch& b : skeletonBranches(rings)) {
    const auto angle = selfCrossingDeg(b);
    if (angle && *angle >= kMinCrossingDeg) return true;
  }
  return false;
}

}  // namespace engine::stitch::satin
