/*
 * Decides whether a shape is a figure eight by three tests in turn: its hole count, a skeleton
 * branch that crosses itself steeply enough, and the absence of separate strokes.
 */
#include "engine/stitch/satin/figure_eight.h"

#include <algorithm>

#include "engine/geometry/flatten.h"
#include "engine/geometry/ring.h"
#include "engine/stitch/satin/skeleton_branches.h"
#include "engine/stitch/satin/stroke_pieces.h"

namespace engine::stitch::satin {

namespace {

constexpr double kFlattenMm = 0.05;
constexpr double kMinCrossingDeg = 35;

}  // namespace

bool isFigureEight(const model::Path& path) {
  const geometry::Rings rings = geometry::pathRings(path, kFlattenMm);
  const std::vector<bool> holes = geometry::holeFlags(rings);
  if (std::count(holes.begin(), holes.end(), true) != 2) return false;
  const std::vector<Branch> branches = skeletonBranches(rings);
  const bool crossing = std::any_of(branches.begin(), branches.end(), [](const Branch& b) {
    // A branch without a crossing yields no angle and so does not count.
    const auto angle = selfCrossingDeg(b);
    return angle && *angle >= kMinCrossingDeg;
  });
  if (!crossing) return false;
  // A stroke beside the two loops makes it a letter of strokes instead.
  const std::vector<StrokePiece> pieces = strokePieces(rings);
  // One piece that is not bridged is enough to reject the shape; with no pieces at all this is
  // true, and the crossing decides.
  return std::all_of(pieces.begin(), pieces.end(), [](const StrokePiece& p) { return p.bridged; });
}

}  // namespace engine::stitch::satin
