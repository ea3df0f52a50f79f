// Shapes the fill tests share: squares, a ring, a C and three islands, as
// paths of straight corners.
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::stitch::fill::testing {

inline model::Subpath polygon(const std::vector<geometry::Point>& points) {
  model::Subpath sub;
  sub.closed = true;
  for (const auto& p : points) sub.anchors.push_back({p, std::nullopt, std::nullopt, false});
  return sub;
}

inline model::Subpath rect(double x, double y, double w, double h) {
  return polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

inline model::Path square(double size = 20) { return {{rect(0, 0, size, size)}}; }
inline model::Path ring() { return {{rect(0, 0, 30, 30), rect(10, 10, 10, 10)}}; }
// A C open to the right: a 30 mm square without its middle right part.
inline model::Path cShape() {
  return {{polygon({{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 20}, {30, 20}, {30, 30}, {0, 30}})}};
}
inline model::Path threeIslands() { return {{rect(0, 0, 12, 12), rect(30, 0, 12, 12), rect(60, 5, 12, 12)}}; }

}  // namespace engine::stitch::fill::testing
