// Hidden travel inside a fill: how much a travel line runs along travel
// already sewn, and the shortcut that straightens a staircase of travel.
//
//   TravelSeparator sep;
//   sep.record(a, b);                        // travel sewn so far
//   double along = sep.overlap(c, d);        // mm of c -> d lying on it
//   Line shorter = shortcutTravel(travel, 3, {.outlineClear = ..., .crossesFill = ..., .overlap = ...});
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/geometry/point.h"

namespace engine::stitch::fill {

using geometry::Line;
using geometry::Point;

// Recorded travel segments in a 4 mm grid; overlap measures how much of a
// new segment runs along them (parallel within |cos| >= 0.98, both ends of
// the recorded segment within 0.22 mm of the new one's line).
class TravelSeparator {
 public:
  void record(Point a, Point b);
  void recordLine(const Line& points);
  // The length of a -> b that lies along recorded segments (the union of
  // their projections); 0 for segments shorter than 0.1 mm.
  double overlap(Point a, Point b) const;
  // The summed overlap of the polyline's stitches.
  double overlapLength(const Line& points) const;
  void clear();

 private:
  struct Piece {
    Point a;
    Point b;
  };
  std::vector<Piece> pieces_;
  std::map<std::int64_t, std::vector<std::uint32_t>> cells_;
  std::vector<std::uint32_t> wide_;  // pieces that would span more than 256 cells
};

// How much of the polyline runs along itself.
double selfOverlap(const Line& points);

struct ShortcutTests {
  std::function<bool(Point, Point)> outlineClear;  // keeps 0.3 mm clear of the outline
  std::function<bool(Point, Point)> crossesFill;   // crosses a sewn stitch
  const TravelSeparator* earlier = nullptr;        // travel sewn before
};

// The most look-aheads one shortcut search makes.
inline constexpr int kShortcutLookAheads = 256;

// Replaces stretches of the travel by straight chords cut into stitches of
// at most stitchLen where that is shorter, clear of the outline, crosses no
// sewn stitch and runs along earlier travel no more. Travel of 7 points or
// fewer (or more than 2,048) stays as it is.
Line shortcutTravel(const Line& points, double stitchLen, const ShortcutTests& tests);

}  // namespace engine::stitch::fill
