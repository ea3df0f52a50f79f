// Ring columns: a closed ring with exactly one significant inner ring (a
// letter O, a frame) sewn as a satin going round between the two.
//
//   for (const RingPair& pair : ringPairs(path)) {
//     RingColumn col = ringColumn(pair, 0.4, {});
//   }
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"
#include "engine/stitch/satin/column_stitcher.h"

namespace engine::stitch::satin {

using geometry::Point;
using geometry::Ring;

struct RingPair {
  Ring outer;
  Ring inner;
};

// All sub-paths closed (flattened at 0.05 mm, at least 3 points), at least
// two rings. Every top-level ring must hold exactly one child of area above
// min(4 mm^2, 1 % of its own) whose perimeter is at least a quarter of the
// ring's; its other children may have no children. Nested pairs are found
// the same way. Any violation: no pairs.
std::vector<RingPair> ringPairs(const model::Path& path);

struct RingColumnOptions {
  bool buildRungs = true;
  bool underlay = false;  // rungs pulled in by the underlay inset
  // With a context the rungs go through the column stitcher, which reads
  // their directions from the shape.
  ColumnContext* context = nullptr;
};

struct RingColumn {
  geometry::Line run;
  double maxWidthMm = 0;
  double minWidthMm = 0;
};

// The inner ring runs the outer ring's way from its point nearest the outer
// ring's first point; n = max(4, round(mean perimeter / spacing)) rungs
// from outer(k / n) to inner(start + k / n), the needle on the outer ring
// at even k and the inner at odd k, staggered (with a context, the column
// stitcher's sides); closed.
RingColumn ringColumn(const RingPair& pair, double spacing, const RingColumnOptions& o);

// max(8, round(outer perimeter / 2)) rung midpoints, closed.
geometry::Line ringCentre(const RingPair& pair);

}  // namespace engine::stitch::satin
