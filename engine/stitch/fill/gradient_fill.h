// Two-colour gradient fills: every row is split at a boundary that wanders
// through a transition band (golden-ratio steps per row), part 1 keeps the
// row up to the boundary plus half the overlap and part 2 from it on; each
// part sews its rows as serpentines whose turns stay on its own side of the
// band, filler rows even out the thread density inside the band, and the
// runs are ordered with short retraces instead of jumps.
//
//   double seed = gradientSeed(params.gradient);
//   RowSplit s = splitGradientRow(0, 40, 7, 0, 40, params.gradient);   // pieces of row 7
//   std::vector<Line> runs = gradientRowFill(rings, rows, params.gradient, nullptr);
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/stitch/fill/fill_params.h"
#include "engine/stitch/fill/row_frame.h"
#include "engine/stitch/rows.h"

namespace engine::stitch::fill {

// Pieces shorter than this are dropped.
inline constexpr double kMinGradientPieceMm = 1;
// Runs are ordered and retraced up to these counts.
inline constexpr std::size_t kMaxSewnGradientRuns = 256;
inline constexpr std::size_t kMaxGradientStarts = 24;

// The gradient's seed: its own, or the FNV-1a hash of colorId + ":" +
// position + ":" + width (numbers as the page writes them) over 2^32.
double gradientSeed(const GradientParams& g);

// Where row k's boundary lies in the band (a share in [0, 1)), and how far
// its turn keeps from the boundary (0.15 to 0.35 mm).
double boundaryShare(int k, double seed);
double turnMargin(int k, double seed);

struct Span {
  double x0 = 0, x1 = 0;
};

struct RowSplit {
  std::vector<Span> part1, part2;
};

// The two parts' pieces of the row segment [x0, x1] (row k) for the extent
// [low, high] along the rows.
RowSplit splitGradientRow(double x0, double x1, int row, double low, double high, const GradientParams& g);

// Needle points along a row from one position to another (either way).
using RowStitcher = std::function<geometry::Line(const RowSegment& row, double from, double to)>;
using InsideTest = std::function<bool(geometry::Point, geometry::Point)>;

// The pieces of one part (a frame where rows are horizontal) sewn as
// serpentine branches with their turns kept away from the boundary on the
// part's own side; ordered with retraces when there are few runs.
std::vector<geometry::Line> sewGradientRows(std::vector<RowSegment> rows, bool atLowSide, double seed, double stitchLen,
                                            const RowStitcher& stitcher, double boundary, const InsideTest& inside);

// The transition band along the rows (mirrored when reversed) and the
// parts' overlap.
struct GradientBand {
  double start = 0, end = 0;
  double overlap = 1.7;
  // The band's edge on a part's side, widened by half the overlap: turns of
  // that part's rows stay beyond it.
  double edge(bool lowSide) const { return lowSide ? start - overlap / 2 : end + overlap / 2; }
};

// Sews one part's rows; lowSide tells which part (the one at the low end).
using RowsSewer = std::function<std::vector<geometry::Line>(const std::vector<RowSegment>& rows, bool lowSide)>;

// This part's rows with filler rows halfway between rows where the band's
// thread density (both parts' stitched length per 2 mm bin and row slot)
// falls short of its mean, scaled so the short bins reach the mean and
// reaching out beyond the band on the part's own side; the rows stay as
// they are unless the spread of density becomes smaller. [low, high] is the
// extent along the rows.
std::vector<RowSegment> evenGradientDensity(const std::vector<RowSegment>& mine, const std::vector<RowSegment>& other,
                                            const GradientBand& band, double low, double high, bool lowSide,
                                            const RowsSewer& runsOf);

// A run that is not a straight row: its number picks its boundary and turn
// margin; a run kept whole goes to the part uncut (a filler).
struct GradientRun {
  geometry::Line points;
  int number = 0;
  bool keepWhole = false;
};

// Numbered 0, 1, ... in order.
std::vector<GradientRun> numberedRuns(const std::vector<geometry::Line>& runs);

// How runs are split: the gradient direction, the extent [low, high] along
// it, which part is sewn and the longest stitch. In arc mode a run's
// coordinate is the arc length along it and its band the same fractions of
// its own length.
struct RunSplit {
  geometry::Point direction;
  double low = 0, high = 0;
  bool part2 = false;
  double stitchLen = 3;
  bool arcMode = false;
};

// Runs that are not straight rows (guide, angle-line and meander rows)
// split along the gradient direction: this part's pieces, each turning into
// the next where their ranges overlap (back along the previous piece to a
// point beyond the band on the part's own side, across, out to the new
// piece's near end and back along it), else starting a new run after a
// short retrace; stitches of at most stitchLen; ordered.
std::vector<geometry::Line> splitGradientRuns(const std::vector<GradientRun>& runs, const RunSplit& split,
                                              const GradientParams& g, const InsideTest& inside);

// Rows along a guide, split like any runs, with filler runs (kept whole)
// along the mid-lines of neighbouring rows where the band's thread density
// falls short of its mean, when that makes the density more even.
std::vector<geometry::Line> evenGuideGradient(const std::vector<geometry::Line>& runs, const RunSplit& split,
                                              const GradientParams& g, const InsideTest& inside);

// Runs chained from the cheapest start (ends within 6 mm, or a point the
// last run can be retraced to), each run extended back along itself where
// that brings it within 6 mm of the next start.
std::vector<geometry::Line> orderGradientRuns(std::vector<geometry::Line> runs);

// One part of a straight-row gradient: rows split, sewn and ordered;
// `domain` (points of the whole object) sets the extent when given.
std::vector<geometry::Line> gradientRowFill(const geometry::Rings& rings, const FillRows& rows, const GradientParams& g,
                                            const std::vector<geometry::Point>* domain);

// The extent of the points along the direction.
std::pair<double, double> extentAlong(const std::vector<geometry::Point>& points, geometry::Point direction);

}  // namespace engine::stitch::fill
