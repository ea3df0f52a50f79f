// A shape turned so that its fill rows run horizontally, and its rows
// scanned and lengthened by the pull compensation: the frame in which the
// serpentine and Euler-tour fills work.
//
//   auto frame = rowFrame(rings, rows);                // FillRows: angle, spacing, ...
//   for (const Row& row : frame->rows) ...;           // y grows by the spacing
//   Point design = frame->toDesign(frame->rows[0][0].x0, frame->rows[0][0].y);
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/stitch/rows.h"

namespace engine::stitch::fill {

// How a fill lays its rows.
struct FillRows {
  double angleDeg = 0;     // rows run along (cos a, -sin a)
  double spacingMm = 0.4;  // floored at 0.05
  double stitchMm = 3;     // floored at 0.3
  OffsetRule offsetRule;   // the needle grid of each row
  double pullCompMm = 0;   // each row end grows by this
  double pullCompPct = 0;  // and by this share of the row's length / 200
};

struct RowFrame {
  geometry::Rings rings;   // turned, without duplicate points
  geometry::Point centre;  // of the unturned rings' bounding box
  double radians = 0;
  std::vector<Row> rows;
  double growth = 0;  // the largest lengthening of a row end

  geometry::Point toFrame(geometry::Point p) const;
  geometry::Point toDesign(geometry::Point p) const;
};

// Nothing for rings without area.
std::optional<RowFrame> rowFrame(const geometry::Rings& rings, const FillRows& p);

}  // namespace engine::stitch::fill
