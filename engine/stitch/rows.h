// Rows: scanning a shape into parallel rows, placing needle points along a
// row, grouping rows into sections and stitching them as serpentine runs
// that stay inside the shape. Fills and underlays are sewn this way.
//
//   auto rows = scanRows(rings, bounds, 0.4);            // horizontal rows
//   std::vector<Line> runs = rowFill(rings, {.angleDeg = 45, .spacingMm = 0.4, .stitchMm = 3});
//   std::vector<double> xs = rowNeedles(0, 10, 4, 0);    // 0, 4, 8, 10
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/geometry/region_index.h"

namespace engine::stitch {

using geometry::Bounds;
using geometry::Line;
using geometry::Point;
using geometry::Rings;

// A row's piece inside the shape, in a frame where rows are horizontal.
struct RowSegment {
  int row = 0;
  double y = 0;
  double x0 = 0;
  double x1 = 0;
};

using Row = std::vector<RowSegment>;  // sorted by x0

// Segments of consecutive rows, one per row.
struct Section {
  std::vector<RowSegment> segs;
};

// The most rows a scan makes; a denser scan is cut there.
inline constexpr int kMaxRows = 20000;

// Rows at y = minY + spacing / 2 + k spacing while below maxY - 1e-9: the
// crossings with the non-horizontal ring edges (an edge counts when y lies
// in [its lower end, its upper end)), sorted and paired; pairs shorter than
// 0.05 mm are dropped.
std::vector<Row> scanRows(const Rings& rings, const Bounds& bounds, double spacing);

// A segment continues the section of the previous row's segment when it
// overlaps exactly one segment of that row, and that one overlaps exactly
// this one; otherwise it starts a new section.
std::vector<Section> rowSections(const std::vector<Row>& rows);

// Greedy order: the first section as it is, then repeatedly the section
// whose first or last segment's midpoint is nearest the current end (taken
// reversed when its last is nearer).
std::vector<Section> orderSections(std::vector<Section> sections);

// The row hash: a number in [0, 1) from a row and a stitch number.
double rowHash(int row, int k);

// Per-row jitter of the needle grid.
struct RowJitter {
  int row = 0;
  double amountMm = 0;
};

// The needle positions of a row from x0 to x1 at stitch length L on the
// grid offset + k (L - c) (c the jitter, at most L / 2), always starting at
// x0 and ending at x1, with no point closer than min(1, L / 3) to an end.
std::vector<double> rowNeedles(double x0, double x1, double L, double offset,
                               std::optional<RowJitter> jitter = std::nullopt);

// The offset of the needle grid along each row.
struct OffsetRule {
  enum class Kind { Stagger, Half, None, Random, Diagonal, Wave, Triangle };
  Kind kind = Kind::Stagger;
  double strength = 0;   // random
  double spacingMm = 0;  // diagonal, wave, triangle
  double angleDeg = 0;   // diagonal
  double periodMm = 0;   // wave, triangle

  // The offset in [0, L) for a row.
  double offset(int row, double L) const;
  // The jitter amount of the random rule (0 for the others).
  double jitterMm() const;
};

// True when every point of the segment (at steps of at most 0.4 mm, ends
// excluded) lies inside the rings or has an inside point at distance
// max(tolerance, 0.05) in one of the four axis directions (and the four
// diagonals when tolerance > 0.05).
bool insideSegment(Point a, Point b, const geometry::RegionIndex& index, double tolerance = 0.05);

struct RowFillParams {
  double angleDeg = 0;  // rows run along (cos a, -sin a)
  double spacingMm = 0.4;
  double stitchMm = 3;  // L: the link steps and needle grid
  OffsetRule offsetRule;
  double extendMm = 0;                // growth of each segment at both ends
  double extendPct = 0;               // growth by a share of the segment's length
  std::optional<double> rowStitchMm;  // the needle grid along rows; L when absent
  // May replace a segment by sub-segments (frame of horizontal rows).
  std::function<std::vector<RowSegment>(const RowSegment&, const Bounds&, Point centre)> filter;
  // May rewrite the runs (frame of horizontal rows) before they turn back.
  std::function<std::vector<Line>(std::vector<Line>)> post;
};

// The shape sewn in rows: scan, sections in greedy order, each stitched as
// serpentine runs whose links stay inside the shape and do not cross what
// was sewn; runs in design coordinates.
std::vector<Line> rowFill(const Rings& rings, const RowFillParams& p);

}  // namespace engine::stitch
