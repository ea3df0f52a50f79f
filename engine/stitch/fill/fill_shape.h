// The area a fill covers: the object path as rings with hole flags, and its
// split into islands that are filled one after the other.
//
//   FillShape shape = prepareFillShape(object.path);
//   std::vector<model::Path> parts = splitFillIslands(object.path);   // one per outline
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::stitch::fill {

struct FillShape {
  geometry::Rings rings;    // flattened at 0.1 mm, at least 3 points each
  std::vector<bool> holes;  // per ring
  geometry::Bounds bounds;
  bool empty() const { return rings.empty(); }
};

// The path flattened at 0.1 mm without consecutive duplicates; rings of
// fewer than 3 points are dropped.
FillShape prepareFillShape(const model::Path& path);

// The most pairs of ring edges the island split tests for crossings; past
// it the rings count as crossing and the path stays whole.
inline constexpr long kIslandCrossingBudget = 500000;

// One path per outer ring with the holes inside it, in ring order; the path
// itself when it has fewer than two closed sub-paths (or an open one), fewer
// than two outer rings, or rings that cross each other.
std::vector<model::Path> splitFillIslands(const model::Path& path);

}  // namespace engine::stitch::fill
