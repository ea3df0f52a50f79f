// Fast inside tests, distances and segment cuts against a set of rings.
//
// The rings' edges sit in a box tree; rings of at least 32 points also get
// a table of edges per 0.5 mm horizontal band (when there are at most 65,536
// bands), which answers inside tests without touching other bands.
// Coordinates beyond 1e9 (or not finite) are answered without the index.
//
//   RegionIndex index(rings);
//   if (index.contains(p) && index.distance(p) > 0.5) ...
//   std::vector<double> cuts = index.segmentCuts(a, b);   // 0, ..., 1
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/geometry/box_tree.h"
#include "engine/geometry/point.h"

namespace engine::geometry {

class RegionIndex {
 public:
  explicit RegionIndex(Rings rings);

  const Rings& rings() const { return rings_; }
  // Even-odd over all rings, with the crossing rule of pointInRing.
  bool contains(Point p) const;
  // Distance to the nearest ring edge (infinite without edges).
  double distance(Point p) const;
  // The sorted parameters in [0, 1] where the segment from a to b crosses or
  // runs along a ring edge, always with 0 and 1, repeats closer than 1e-10 merged.
  std::vector<double> segmentCuts(Point a, Point b) const;
  // Both ends inside, and no edge crosses the segment or comes closer than
  // clearance to it.
  bool clearSegment(Point a, Point b, double clearance) const;
  // Edge indices held by the band table (for weighing the index).
  std::size_t bandEntries() const;

 private:
  Rings rings_;
  BoxTree tree_;
  double bandMinY_ = 0;
  std::vector<std::vector<std::uint32_t>> bands_;  // edge indices per 0.5 mm band
  bool indexed(Point p) const;
};

// The index of the rings, remembered by their ring key when they hold at
// least 32 points (weighing 384 bytes per point plus the band table).
std::shared_ptr<const RegionIndex> cachedRegionIndex(const Rings& rings);

}  // namespace engine::geometry
