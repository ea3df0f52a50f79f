// Polygon regions and their boolean operations: the engine's one layer over
// the integer-grid polygon library (Boost.Polygon stays behind it).
//
// The layer owns what the library leaves open:
//   - millimetres <-> a 1/1024 mm integer grid (coarser only for spans
//     beyond 2 m), placed around the operation's own extent;
//   - even-odd reading of every input ring, self-intersecting ones included:
//     a ring is split at its self-intersections into simple loops, and the
//     loops (of all rings) are combined by xor;
//   - a canonical output: outlines with positive signed area, holes with
//     negative, every ring starting at its smallest (y, x) vertex, holes and
//     polygons sorted, so that steps that depend on ring order are stable.
//
//   Region a = regionFromRings({square});
//   Region b = regionFromRings({bowTie});          // two triangles
//   Region u = regionUnion(a, b);
//   double area = regionArea(regionDifference(a, b));
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/result.h"

namespace engine::geometry {

struct RegionPolygon {
  Ring outline;  // positive signed area
  Rings holes;   // negative signed area
  friend bool operator==(const RegionPolygon&, const RegionPolygon&) = default;
};

using Region = std::vector<RegionPolygon>;

// The even-odd area of the rings taken together (rings of fewer than 3
// points are ignored).
Region regionFromRings(const Rings& rings);

// The union of the rings, each read even-odd on its own (its orientation
// does not matter).
Region unionOfRings(const Rings& rings);

Region regionUnion(const Region& a, const Region& b);
Region regionIntersection(const Region& a, const Region& b);
Region regionDifference(const Region& a, const Region& b);
Region regionXor(const Region& a, const Region& b);

// Outline areas minus hole areas, at least 0.
double regionArea(const Region& region);

// Every outline and hole, polygon by polygon.
Rings regionRings(const Region& region);

// Unions pieces one by one. A union whose area is not within the bounds any
// union must meet (at least the larger part, at most the sum) is retried with
// the piece moved by one grid step along (cos i, sin i) for its index i; a
// piece that fails that too fails the whole union with "region.unionFailed"
// rather than being kept as a separate polygon, which an even-odd reading
// would turn into a hole where it overlaps.
Result<Region> robustUnion(const std::vector<Region>& pieces);

// Unions 32 pieces at a time, level by level; a chunk whose union fails the
// area bounds is redone with robustUnion.
Result<Region> chunkedUnion(const std::vector<Region>& pieces);

// The grid step in millimetres for regions of ordinary size.
inline constexpr double kRegionGridMm = 1.0 / 1024;

// The range the engine computes in: every coordinate it takes from outside
// (project records, bindings, readers) lies within +-kEngineRangeMm, and
// input beyond it is refused with the reader's invalid-input error. It is
// the largest whole millimetre whose grid value stays exact in the layer's
// int grid wherever the layer places it: at the finest step a coordinate in
// range has a grid value within +-2^30, and its offset from any origin the
// layer picks in the same range (the middle of an operation's extent) within
// +-(2^31 - 2048); coarser steps for wider extents only make both smaller.
inline constexpr double kEngineRangeMm = 1048575;
// The range as error details say it.
inline constexpr const char* kEngineRangeText = "+-1048575 mm";

// Whether v lies within the engine's range (NaN and infinities do not).
constexpr bool inEngineRange(double v) { return v >= -kEngineRangeMm && v <= kEngineRangeMm; }
constexpr bool inEngineRange(Point p) { return inEngineRange(p.x) && inEngineRange(p.y); }

}  // namespace engine::geometry
