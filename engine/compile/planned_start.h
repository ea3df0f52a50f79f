// Planned starts: turning an object's runs so that it begins near the needle
// and ends near where the next object begins, with the fewest trims.
//
// Each run offers candidates (as drawn, reversed when open, or a closed ring
// opened at one of its seams); a dynamic programme over the runs picks the
// chain whose moves cost least, a move costing [trims, distance] compared
// lexicographically.
//
//   PlannedStart planned{.startNear = needle, .endNear = nextStart, .trimMm = 8};
//   std::vector<OrientRun> runs = ...;          // from the object's items
//   std::vector<std::vector<Point>> chosen = orientRuns(runs, planned);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/compile/plan_item.h"
#include "engine/model/design.h"

namespace engine::compile {

// What the design compile tells an object about its neighbours.
struct PlannedStart {
  std::optional<Point> startNear;  // the needle, when the object sews in the thread in use
  std::optional<Point> endNear;    // where the next object will begin
  std::optional<double> trimMm;    // the trim threshold
  std::string previousTrimAfter;   // the trimAfter of the last run sewn before ("" when none)
};

// The threshold orientRuns uses when the planned start names none.
inline constexpr double kDefaultTrimMm = 8;
// Points closer than this close a run into a ring.
inline constexpr double kRingCloseMm = 1e-7;

// One run as orientRuns sees it.
struct OrientRun {
  std::vector<Point> points;
  bool allowReverse = true;
  std::vector<int> seams;  // indices a closed run may be opened at
  bool forceTrimBefore = false;
  bool trimBefore = false;
  std::string trimAfter;
};

// The cost of the move from a to b into a run with the given flags, after an
// item whose trimAfter is given.
struct MoveCost {
  int trims = 0;
  double distance = 0;
};
MoveCost moveCost(Point a, Point b, bool forceTrimBefore, bool trimBefore, const std::string& previousTrimAfter,
                  double trimMm);
// True when a costs less than b (distances within 1e-7 count as equal).
bool cheaper(const MoveCost& a, const MoveCost& b);

// The points of each run in the cheapest orientation.
std::vector<std::vector<Point>> orientRuns(const std::vector<OrientRun>& runs, const PlannedStart& planned);

// The ring (first point repeated at the end) opened at seam d: the points
// from d on without the closing point, those before d, then d again.
std::vector<Point> openRingAt(const std::vector<Point>& ring, std::size_t d);

// Applies orientRuns to the runs of a running, quilt or appliqué object's
// items (every other item unchanged); does nothing without a planned start,
// for a locked start, a stitch-font object or a registration mark.
void rotateToPlannedStart(const model::DesignObject& object, Items& items, const PlannedStart* planned);

}  // namespace engine::compile
