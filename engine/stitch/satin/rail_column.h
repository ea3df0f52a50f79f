// Rail columns: a satin between two open lines (its rails), sewn by rungs
// from one rail to the other, with optional short lines across them that
// twist the rungs to follow.
//
//   if (auto pair = openRails(path)) {
//     RailColumn col = railColumn(*pair, 0.4, {.buildRungs = true});
//   }
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"
#include "engine/stitch/satin/column_stitcher.h"

namespace engine::stitch::satin {

using geometry::Line;
using geometry::Point;

// Where a rung must run: fractions of arc length on rail a and rail b.
struct RungHint {
  double ta;
  double tb;
};

// Two polylines in matching direction and the rung hints, rising in ta.
struct RailPair {
  Line a;
  Line b;
  std::vector<RungHint> hints;
};

// Rails farther apart than this on average are no satin.
inline constexpr double kMaxRailGapMm = 12;

// The open sub-paths (flattened at 0.05 mm) of at least 2 points and 1 mm:
// the longest is rail a, the second longest rail b (at least a quarter of
// a's length), turned to run the same way; every further open sub-path
// whose ends lie near both rails is a rung hint. Nothing when fewer than
// two rails remain or their mean gap exceeds 12 mm or 0.8 x the shorter.
std::optional<RailPair> openRails(const model::Path& path);

struct RailColumnOptions {
  double spacing = 0.4;
  // Through rungsToStitches (centre walk where narrower than 1 mm) instead
  // of plain alternation.
  bool buildRungs = true;
  bool underlay = false;  // rungs pulled in by the underlay inset on each end
  // With a context the rungs go through the column stitcher, which reads
  // their directions from the shape.
  ColumnContext* context = nullptr;
};

struct RailColumn {
  Line run;
  double maxWidthMm = 0;
  double minWidthMm = 0;
};

// Walks t from 0 to 1 so that the longer rail advances by the spacing per
// step (at most 20,000 steps): the rung from a(t) to b(map(t)), the map
// running piecewise linearly through the hints; the needle goes to a on
// even steps and b on odd ones, the last one onto the end of its rail.
RailColumn railColumn(const RailPair& pair, const RailColumnOptions& o);

// Midpoints of max(2, round(longer rail / max(0.5, step))) even rungs.
Line railCentre(const RailPair& pair, double step = 2);

// The closed outline between the rails: a, then b reversed.
Line railOutline(const RailPair& pair);

}  // namespace engine::stitch::satin
