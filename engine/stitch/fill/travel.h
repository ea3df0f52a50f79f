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

using SafeSegment = std::function<bool(Point, Point)>;

// Recorded travel segments in a 4 mm grid; overlap measures how much of a
// new segment runs along them (parallel within |cos| >= 0.98, both ends of
// the recorded segment within 0.22 mm of the new one's line). With a safe
// test and a stitch length it also moves travel off earlier travel, so
// that travel does not stack up in one line.
class TravelSeparator {
 public:
  TravelSeparator() = default;
  TravelSeparator(SafeSegment safe, double maxLen) : safe_(std::move(safe)), maxLen_(maxLen) {}

  void record(Point a, Point b);
  void recordLine(const Line& points);
  // The length of a -> b that lies along recorded segments (the union of
  // their projections); 0 for segments shorter than 0.1 mm.
  double overlap(Point a, Point b) const;
  // The summed overlap of the polyline's stitches.
  double overlapLength(const Line& points) const;
  void clear();

  // The polyline cut into pieces of about 1 mm, its interior points moved
  // by d along the mitred normal (left of the direction for d > 0), the
  // move tapering to nothing over the first and last 1.5 mm; points at
  // sharp turns, or whose stitches would not be safe, stay.
  Line offset(const Line& points, double d) const;
  // The stretch moved 0.55 or 1.1 mm to either side where that runs along
  // recorded travel at least 0.5 mm less, straightened and cut to maxLen;
  // the stretch itself when no side does.
  Line separated(const Line& stretch) const;
  // The travel with every stretch of at least 3 mm that runs along
  // recorded travel replaced by its separated form; all of it recorded.
  Line spread(const Line& points);

 private:
  SafeSegment safe_;
  double maxLen_ = 4;
  bool safe(Point a, Point b) const { return !safe_ || safe_(a, b); }

  struct Piece {
    Point a;
    Point b;
  };
  std::vector<Piece> pieces_;
  std::map<std::int64_t, std::vector<std::uint32_t>> cells_;
  std::vector<std::uint32_t> wide_;  // pieces that would span more than 256 cells
};

// From each point on, the farthest later point whose chord is at most
// maxLen (and longer than 1e-6), passes within 0.3 mm of every point it
// skips (each projecting inside it) and is safe.
Line straightenRun(const Line& points, double maxLen, const SafeSegment& safe);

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
