// The working region of joined symmetry: the 2·count sectors of a symmetry
// axis, holding points and drawn polylines inside one, and clipping a
// source path to one.
//
// Sector n spans the directions from angleDeg + n·180/count to
// angleDeg + (n + 1)·180/count degrees about the centre, so the sectors
// tile the plane; with count 1 they are the two half planes of the line.
//
//   SymmetryAxisGeometry axis{{0, 0}, 90, 2};
//   Sector s(axis, sectorOf(axis, {3, 1}));
//   Point q = s.clamp({-4, 1});
//   Result<Path> piece = clipToSector(source, axis, 0);
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/geometry/affine.h"
#include "engine/geometry/cubic.h"
#include "engine/geometry/region.h"
#include "engine/model/path.h"
#include "engine/result.h"

namespace engine::model {

using geometry::Affine;
using geometry::Cubic;

struct SymmetryAxisGeometry {
  Point center;
  double angleDeg = 0;
  int count = 1;  // 1 to 12 mirror lines
};

// {"center": {"x", "y"}, "angleDeg", "count"}; fails with "symmetry.invalidAxis",
// detail "invalid symmetry axis" unless the angle is finite and the centre
// within the engine's range, else "invalid symmetry count" unless count is
// an integer from 1 to 12.
Result<SymmetryAxisGeometry> axisFromJson(const nlohmann::json& j);

// The axis's 2·count transforms by variant: the identity, the rotations by
// 360·k/count, then the reflections across the mirror lines; linear
// coefficients within 1e-14 of 0, 1 or -1 are set exactly to that value.
std::vector<Affine> axisTransforms(const SymmetryAxisGeometry& axis);

// The unit direction of mirror line k (angleDeg + 180·k/count degrees).
Point mirrorDirection(const SymmetryAxisGeometry& axis, int k);

// The sector that contains the point (the centre lies in sector 0).
int sectorOf(const SymmetryAxisGeometry& axis, Point p);

bool isValidSector(const SymmetryAxisGeometry& axis, int n);

// One sector of an axis: its bounding rays and the tests on them.
class Sector {
 public:
  // n must be a valid sector of the axis.
  Sector(const SymmetryAxisGeometry& axis, int n);

  // The unit vectors of the two bounding rays.
  Point first() const { return a_; }
  Point second() const { return b_; }
  Point center() const { return c_; }
  int count() const { return count_; }
  // The side values: [a × d] for count 1, else [a × d, d × b], d = p − centre.
  int sideCount() const { return count_ == 1 ? 1 : 2; }
  double side(int i, Point p) const;
  // Every side value at least -1e-7.
  bool contains(Point p) const;
  // For some side both points' values lie within 1e-7 of zero.
  bool onSameBoundary(Point p, Point q) const;
  // The nearest boundary point for a point outside the sector or within
  // `tolerance` of its boundary; any other point unchanged.
  Point clamp(Point p, double tolerance = 0) const;

 private:
  Point c_, a_, b_;
  int count_;
};

// Every point clamped into the sector, with the points where a segment
// crosses a side line inside the sector inserted (and, for count > 1, the
// centre where a segment passes the sector by on its far side); points
// within 1e-7 of the previous one dropped. The editor's drawing in joined
// mode.
std::vector<Point> clampPolylineToSector(const std::vector<Point>& points, const SymmetryAxisGeometry& axis, int n,
                                         double tolerance);

// The part of the path inside sector n: pieces outside are replaced by
// their shadow on the boundary, runs along one boundary are reduced, and a
// closed source that left the sector becomes its region intersected with
// the sector, keeping the source's curves. Fails with
// "symmetry.joined.invalidRegion" for a sector outside 0..2·count - 1.
Result<Path> clipToSector(const Path& path, const SymmetryAxisGeometry& axis, int n);

// The segment from a to b as a cubic: its control points, or for a segment
// without handles the straight cubic with inner points at one and two thirds.
Cubic segmentAsCubic(const Anchor& a, const Anchor& b);
Cubic straightCubic(Point p, Point q);
// The cubics chained into a sub-path (consecutive ends within 1e-7 share an
// anchor, a closed one closes when its ends meet within 1e-7); an anchor is
// smooth when its handles are collinear and point the same way.
Subpath chainCubics(const std::vector<Cubic>& cubics, bool closed);

// The closed sub-paths of a path that came back from a region, with every
// point within 0.004 mm of a boundary line moved onto it: the region's grid
// moves boundary points off the line, and the pieces of neighbouring sectors
// must meet exactly there. Sub-paths left lying on the boundary go.
Path holdToBoundary(const Sector& sector, const Path& path);

// The region of a path as joined symmetry combines them: its flattening at
// 0.1 mm with coordinates snapped to 1e-6 mm, read even-odd.
geometry::Region joinedRegion(const Path& path);
// A region back as a path that reuses the curves of `sources`; rings of
// fewer than three points or below 1e-10 mm² dropped.
std::optional<Path> joinedRegionPath(const geometry::Region& region, const std::vector<Path>& sources);

}  // namespace engine::model
