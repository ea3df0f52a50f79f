// Runs whose ends lie on one outline ring joined by a walk along that ring,
// so that rows clipped at the outline go on without a jump.
//
//   std::vector<Line> joined = joinAlongOutline(runs, clipRings, 4);
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/point.h"

namespace engine::stitch::fill {

// A place on a ring edge: the edge from vertex `edge` to the next, at t.
struct OutlinePlace {
  int ring = -1;
  std::size_t edge = 0;
  double t = 0;
};

// The rings measured for walks along them.
class OutlineRings {
 public:
  explicit OutlineRings(const geometry::Rings& rings);
  const geometry::Rings& rings() const { return rings_; }
  // The first ring and edge (in order) within `within` of p.
  std::optional<OutlinePlace> locate(geometry::Point p, double within) const;
  // The ring vertices strictly between two places of one ring, the shorter
  // way round (by length).
  std::vector<geometry::Point> between(const OutlinePlace& from, const OutlinePlace& to) const;
  double arc(const OutlinePlace& place) const;
  double perimeter(int ring) const { return perimeters_[static_cast<std::size_t>(ring)]; }

 private:
  geometry::Rings rings_;
  std::vector<std::vector<double>> arcs_;  // arc length at each vertex
  std::vector<double> perimeters_;
};

// A point within this distance of a ring edge lies on the outline.
inline constexpr double kOnOutlineMm = 0.05;

// From the first run on: while the current run ends on a ring, the unplaced
// run with an end on the same ring and the shortest walk there (the shorter
// way round, at most longestWalk) is appended after the walk, each stretch
// of it cut into equal steps of at most max(0.5, stitchLen), reversed when
// joined at its end.
// When nothing joins, the next unplaced run in list order starts anew.
std::vector<geometry::Line> joinAlongOutline(const std::vector<geometry::Line>& runs, const geometry::Rings& rings,
                                             double stitchLen, double longestWalk = 80);

}  // namespace engine::stitch::fill
