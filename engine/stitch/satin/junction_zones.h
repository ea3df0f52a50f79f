// Corners of a shape's outline and the junction zones they mark: where the
// outline turns inwards on both sides of a stroke that meets another (the
// stem and bar of a "T"), the corners face each other across the joint.
//
//   for (const JunctionZone& z : junctionZones(rings)) cutBranchesAt(z.center, z.r);
#pragma once

#include <vector>

#include "engine/geometry/point.h"

namespace engine::stitch::satin {

using geometry::Point;

struct OutlineCorner {
  std::size_t ring = 0;    // index into the rings
  std::size_t vertex = 0;  // the ring point at the corner
  Point p;
  double along = 0;    // distance along the ring to the corner
  double turnDeg = 0;  // how far the outline turns there (positive)
};

struct JunctionZone {
  Point center;
  double r = 0;
  std::vector<OutlineCorner> members;
};

// The ring points where the outline turns by at least minTurnDeg over
// +-armMm of arc, inwards (the shape's inside grows there) or outwards;
// of corners within mergeMm of each other only the sharpest stays. Holes
// count with the shape's inside outside them. Sorted by ring, then along.
std::vector<OutlineCorner> outlineCorners(const geometry::Rings& rings, double minTurnDeg, double armMm, double mergeMm,
                                          bool inwards);

// The inward corners (40 degrees over +-0.4 mm, merged within 1.2 mm)
// paired when both turn at most turnLimitDeg, lie at most 4 mm apart and
// are on different rings or at least max(4, 3 x their distance) apart along
// their ring. Each connected group of paired corners is a zone centred on
// their centroid, reaching 0.9 mm beyond its farthest corner.
std::vector<JunctionZone> junctionZones(const geometry::Rings& rings, double turnLimitDeg = 110);

}  // namespace engine::stitch::satin
