// The rounded ends of open contour satins: which ends get a cap, and the
// zigzag that sews a cap from its tip back to the column's full width.
//
//   SatinCapEnds caps = satinCaps("auto", line, startWidth, isFreeEnd, endWidth);
//   Line start = roundCap(line.front(), outwards, normal, h, spacing, side);
#pragma once

#include <functional>
#include <string>

#include "engine/geometry/point.h"

namespace engine::stitch::satin {

using geometry::Line;
using geometry::Point;

// Asked for an end point and the half width there: true when no other
// object's line touches it.
using FreeEndTest = std::function<bool(Point end, double halfWidth)>;

struct SatinCapEnds {
  bool start = false;
  bool end = false;
};

// Closed lines and "none" (or an unknown cap) have no caps; "start", "end"
// and "both" as named; "auto" caps each end that is free for half its
// width (every end without a test).
SatinCapEnds satinCaps(const std::string& cap, const Line& line, bool closed, double startWidth,
                       const FreeEndTest& isFreeEnd, double endWidth);

// The round cap of half width h at `centre`, pointing along the unit
// `outwards`: nothing for h <= 0.3; else a zigzag from the tip (0.3 mm off
// the axis) back to the full width, in steps of about the spacing, its
// last point on side `lastSide` (+1: +normal, -1: -normal).
Line roundCap(Point centre, Point outwards, Point normal, double h, double spacing, int lastSide);

// The cap of a profiled satin: half width h and slope q (the width change
// at the end per length, halved; negative when the satin widens away from
// the end), from the tip back to where its lateral offset is 0.5 mm, last
// point on side `lastSide`. Dropped at h <= 0.025, the tip alone below 0.5.
Line profiledCap(Point centre, Point outwards, Point normal, double h, double slope, double spacing, int lastSide);

}  // namespace engine::stitch::satin
