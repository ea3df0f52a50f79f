// The column stitcher: rungs across a closed shape turned into a satin that
// reads the shape itself. Each rung's direction is chosen among nearby
// directions by the chord of the shape it cuts, the directions are smoothed
// along the column, and dense chords are picked at the spacing, the needle
// alternating between their ends. The cover's chords are recorded in the
// column context, from which the column underlay is built.
//
//   ColumnContext context{&index, 0.4};
//   Line cover = columnStitcher(rungs, context, {});
//   std::vector<Line> under = columnUnderlay(context.columns, index, "zigzag");
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/region_index.h"
#include "engine/stitch/satin/rungs_to_stitches.h"

namespace engine::stitch::satin {

// A column as recorded for its underlay: its chords in order along it.
struct RecordedColumn {
  std::vector<Rung> rungs;
  bool closed = false;
};

// The shape the columns lie in, the cover spacing, and the cover columns
// built so far.
struct ColumnContext {
  const geometry::RegionIndex* shape = nullptr;
  double spacing = 0.4;
  std::vector<RecordedColumn> columns;
};

struct ColumnStitching {
  bool closed = false;
  bool underlay = false;
  // Take the rungs' directions and ends as they are (rungs found by the
  // dynamic programming of a band) instead of re-deriving them.
  bool rungsAsGiven = false;
};

// The chord of the shape through c along dir: the inside interval of the
// line nearest c (intervals narrower than 0.015 mm ignored), within `near`
// of it and within `reach` of c at both ends, its ends pulled in by
// min(0.015, 0.08 x its width). Nothing when no interval qualifies.
std::optional<Rung> chordThrough(const geometry::RegionIndex& shape, Point c, Point dir, double near, double reach);

// Unless the rungs are used as given: per rung the cheapest of 19
// directions (-90 ... +90 degrees in 10 degree steps) by its chord's length,
// offset and change of direction; directions smoothed with a Gaussian of
// 0.8 mm of arc; chords every 0.06 mm of centre arc (at most 20,000), the
// smoothed direction unless the mid or raw one is much shorter. Underlay
// chords are shortened around their centre. The cover's chords are
// recorded in the context. Chords are picked whenever a, b or c moved by
// the spacing (1.5 mm for underlay, 1.8 mm when every rung is a point);
// rungs of at least 1 mm alternate sides, staggered on the cover; narrower
// stretches become a centre line (forward, back and forward in a column
// that also has wide rungs; skipped in underlay). Closed columns end at
// their first point.
Line columnStitcher(const std::vector<Rung>& rungs, ColumnContext& context, const ColumnStitching& o);

}  // namespace engine::stitch::satin
