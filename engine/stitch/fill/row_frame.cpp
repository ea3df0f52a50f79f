/*
 * Turns a shape about the centre of its bounding box until its rows lie horizontal, scans the rows
 * there and lengthens their segments. Centre and angle are fixed before the first point is turned,
 * and toDesign uses the same pair to undo the turn.
 */
#include "engine/stitch/fill/row_frame.h"

#include <algorithm>

#include "engine/geometry/affine.h"
#include "engine/geometry/ring.h"

namespace engine::stitch::fill {

namespace {

constexpr double kMinSpacingMm = 0.05;
constexpr double kDuplicateMm = 1e-9;

}  // namespace

geometry::Point RowFrame::toFrame(geometry::Point p) const { return geometry::rotatePoint(p, radians, centre); }
geometry::Point RowFrame::toDesign(geometry::Point p) const { return geometry::rotatePoint(p, -radians, centre); }

std::optional<RowFrame> rowFrame(const geometry::Rings& input, const FillRows& p) {
  RowFrame frame;
  geometry::Bounds box;
  for (const auto& r : input) {
    geometry::Ring c = geometry::dedupeRing(r, kDuplicateMm);
    if (c.size() < 3) continue;
    for (const geometry::Point& q : c) box.add(q);
    frame.rings.push_back(std::move(c));
  }
  // Written as negated comparisons so that a NaN extent is rejected as well as a zero one.
  if (frame.rings.empty() || !(box.width() > 0) || !(box.height() > 0)) return std::nullopt;
  frame.centre = {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
  frame.radians = geometry::degToRad(p.angleDeg);
  geometry::Bounds turned;
  for (auto& r : frame.rings) {
    for (geometry::Point& q : r) {
      q = frame.toFrame(q);
      turned.add(q);
    }
  }
  frame.rows = scanRows(frame.rings, turned, std::max(kMinSpacingMm, p.spacingMm));
  for (Row& row : frame.rows) {
    for (RowSegment& seg : row) {
      // Dividing by 200 gives each end half of the percentage: a 10 mm segment with 10 percent and
      // 0.2 mm grows by 0.2 + 0.5 = 0.7 mm at either end.
      const double g = p.pullCompMm + (seg.x1 - seg.x0) * p.pullCompPct / 200;
      frame.growth = std::max(frame.growth, g);
      seg.x0 -= g;
      seg.x1 += g;
    }
  }
  return frame;
}

}  // namespace engine::stitch::fill
