// The nearest points between two paths, and of a path to a point.
//
//   auto d = pathDistance(a, b);   // nullopt when either path has no points
//   if (d && d->distance < 1) ...   // d->complete is false when the budget ran out
#pragma once

#include <optional>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::geometry {

struct PathDistance {
  Point a;          // on the first path
  Point b;          // on the second path
  double distance;  // 0 where they meet
  bool complete;    // false when the search budget ran out first
};

// Paths are flattened at 0.05 mm (a one-anchor sub-path counts as a point);
// a branch-and-bound search over the two paths' box trees tests at most
// 100,000 edge pairs.
std::optional<PathDistance> pathDistance(const model::Path& a, const model::Path& b);

// The point of the path nearest to p, or nullopt for a path without points.
std::optional<Point> nearestOnPath(const model::Path& path, Point p);

}  // namespace engine::geometry
