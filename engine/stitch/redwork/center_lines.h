// Centre lines of line art: open sub-paths stay lines, filled shapes become
// single lines along their skeleton, walked so that each shape is sewn in as
// few lines as its branches allow (dead ends are sewn out and back).
//
//   for (const Polyline& line : centerLines(path)) sewAlong(line.points, line.closed);
#pragma once

#include <cstddef>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::stitch::redwork {

struct CenterLineOptions {
  // Edge relaxations the greedy pairing of branch ends may spend per shape;
  // past it the ends are paired along a spanning tree of the branches.
  std::size_t pairingBudget = 2'000'000;
};

// The centre lines of the path, with their closed flags.
std::vector<geometry::Polyline> centerLines(const model::Path& path, const CenterLineOptions& options);
std::vector<geometry::Polyline> centerLines(const model::Path& path);

}  // namespace engine::stitch::redwork
