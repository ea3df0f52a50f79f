// Stitch-level edits of a machine file's colour blocks: scaling and turning
// bare stitches, re-spacing them so stitch lengths stay sewable after a
// scale, and recognising a line that was sewn back and forth.
//
//   auto big = scaleStitches(block, 1.5, 1.5, centre);
//   auto sewable = respaceStitches(big, {std::max(5.0, 1.02 * longestStitch(block)), 0.6, 0.2});
//   if (auto s = detectSpine(points)) { /* s->spine sewn s->multiplier times */ }
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/plan/stitch_plan.h"

namespace engine::plan {

// x' = cx + (x - cx) fx, y' = cy + (y - cy) fy; commands kept.
std::vector<Stitch> scaleStitches(const std::vector<Stitch>& stitches, double fx, double fy, geometry::Point centre);
// Turned about the centre by the angle (radians); commands kept.
std::vector<Stitch> rotateStitches(const std::vector<Stitch>& stitches, double radians, geometry::Point centre);
// The longest distance between two consecutive "stitch" entries (any other
// command between them breaks the pair); 0 when there is none.
double longestStitch(const std::vector<Stitch>& stitches);

struct Respacing {
  double maxLen = 5;
  double minLen = 0.6;
  double devTol = 0.2;
};
// Every maximal run of "stitch" entries thinned of short stitches that add no
// shape, then split wherever a stitch is longer than maxLen; other entries
// stay where they are.
std::vector<Stitch> respaceStitches(const std::vector<Stitch>& stitches, const Respacing& options);

struct Spine {
  std::vector<geometry::Point> spine;
  double multiplier = 0;  // points per spine point: about the number of passes
};
// The line a run of points sews back and forth over, or nothing when the
// points do not retrace one (fewer than 6, or fewer than 2.4 points per
// spine point).
std::optional<Spine> detectSpine(const std::vector<geometry::Point>& points);

}  // namespace engine::plan
