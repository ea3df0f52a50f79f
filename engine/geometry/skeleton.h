// The centre lines of a shape with its local width: a raster skeleton,
// thinned, traced into branches and pruned of spurs.
//
//   for (const SkeletonBranch& b : skeleton(rings)) sewAlong(b.points, b.widths);
#pragma once

#include <cstdint>
#include <vector>

#include "engine/geometry/point.h"

namespace engine::geometry {

struct SkeletonBranch {
  std::vector<Point> points;
  std::vector<double> widths;  // the local shape width (a diameter, mm) at each point
  bool closed = false;
};

struct SkeletonOptions {
  double pxPerMm = 4;
  double pruneMinMm = 1.5;
};

// Rasterise; thin the mask (Zhang-Suen) and trace the skeleton's branches
// between ends and junctions (closed loops apart); prune spurs, merge
// branches through degree-2 nodes and drop short bridges between junctions,
// until nothing changes; simplify each branch (Douglas-Peucker, 0.15 mm),
// drop branches shorter than 0.6 mm and extend free ends outward while they
// stay inside the shape.
std::vector<SkeletonBranch> skeleton(const Rings& rings, const SkeletonOptions& options = {});

// Zhang-Suen thinning of a row-by-row mask (1 set) in place, down to a
// one-pixel skeleton: repeated pairs of sub-passes remove border pixels with
// 2 to 6 set neighbours, one off-to-on step round them and the sub-pass's
// corner conditions. Pixels outside the mask count as unset.
void thinMask(std::vector<std::uint8_t>& mask, int width, int height);

}  // namespace engine::geometry
