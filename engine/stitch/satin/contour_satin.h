// The contour satin: a column of fixed or profiled width that follows the
// drawn line itself, the needle swinging from one side to the other.
//
//   ContourSatinOptions o{.width = 3, .spacing = 0.4, .maxStitch = 8};
//   Line run = contourSatin(points, false, o);
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/stitch/satin/satin_caps.h"
#include "engine/stitch/satin/satin_params.h"

namespace engine::stitch::satin {

struct ContourSatinOptions {
  double width = 2.5;
  double spacing = 0.4;
  std::vector<Point> cornerPoints;  // anchors whose points always count as corners
  double maxStitch = 0;             // 0: stitches are not split
  bool foam = false;                // bars across both ends of an open line
  SatinCapEnds caps;
  WidthFn widthAt;  // the profile by position; empty: `width`
  // The profile's slope at each end (profiled caps), negative where the
  // satin widens away from the end.
  double startSlope = 0;
  double endSlope = 0;
};

// The stations are spaced evenly in effective length (so the spacing holds
// at the outer edge of curves) and the needle goes to station - h n on
// even stations and + h n on odd ones. Near corners (turning 45 to 160
// degrees) the rungs turn towards the corner's bisector and widen up to
// h / cos(turn / 2) (capped), so that the column is mitred. Stitches longer
// than maxStitch are split. Nothing for fewer than 3 points (2 when open)
// after spikes are removed, or zero width.
Line contourSatin(const Line& points, bool closed, const ContourSatinOptions& o);

}  // namespace engine::stitch::satin
