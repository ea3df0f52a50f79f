// The satin generator: a satin object's path and parameters into runs. It
// resolves the style, has the style's column builder sew the cover, adds
// the underlay, caps, tilt and foam bars, and joins and orders the runs
// (underlay first, each run ending where the next begins).
//
//   SatinParams p = readSatinParams(object.params, snap.maxSatinStitchMm);
//   std::vector<Line> runs = generateSatin(object.path, p, isFreeEnd, {.startNear = needle});
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"
#include "engine/stitch/satin/satin_caps.h"
#include "engine/stitch/satin/satin_params.h"

namespace engine::stitch::satin {

using geometry::Line;

struct SatinContext {
  std::optional<Point> startNear;  // the needle before the satin
  std::optional<Point> endNear;    // where the next object begins
  double trimMm = 8;
  bool lockStart = false;  // the first underlay point decides the cover's direction
};

// The runs of one piece of a satin (a sub-path, a rail pair, a branch): its
// underlay group and its cover.
struct SatinPiece {
  std::vector<Line> underlay;
  Line cover;
};

// The satin before joining: its pieces, the style that built them and the
// shape the runs must stay in (empty for open contour satins).
struct SatinPieces {
  std::string style;            // "rails", "centerline" or "contour"
  bool railsFromLines = false;  // two open rails
  bool closedOutline = false;   // stitched columns of a smooth closed outline
  std::vector<SatinPiece> pieces;
  geometry::Rings shape;
  std::vector<Line> centreLines;   // the contour style's lines (the merge test)
  geometry::Rings profileOutline;  // a profiled satin's outline (the merge test)
  double largestWidthMm = 0;
};

// The style a satin is sewn in: "contour" for foam, centre-line paths and
// profiled satins, else resolveSatinStyle of its path.
std::string satinStyleOf(const model::Path& path, const SatinParams& p);

// The pieces of the satin, unjoined. At depth 0 a smooth closed outline is
// first sewn as stitched columns (where its skeleton gives no chains, by
// the style's rail or centre-line builders through the column stitcher). Rails and rings that give no column fall
// back to centre lines: the shape cut into stroke pieces (not a figure
// eight; cut again up to 3 levels deep), each sewn along its ribbon band or
// else as centre lines itself, or where it does not split, its skeleton
// branches. Centre lines (also of shapes with more than 64 branches) fall
// back to the contour style. A given style is taken as resolved (a
// copy of an outline sewn as its original is).
SatinPieces satinPieces(const model::Path& path, const SatinParams& p, const FreeEndTest& isFreeEnd, int depth = 0,
                        const std::string& style = "");

// The joined runs: underlay groups in reverse piece order, each underlay
// run oriented to end where the next run begins; a single cover run is
// reversed when that suits the context better; consecutive runs merged
// where the gap stays inside the satin, else joined by travel inside the
// shape (rails and centre lines). A centre-line satin (not a figure eight)
// is also sewn from a smoothed copy of its outline and from one with its
// first hole bridged; a copy wins where it leaves clearly less bare or has
// clearly shorter longest stitches without being worse in the other. Degenerate
// paths give fewer or no runs.
std::vector<Line> generateSatin(const model::Path& path, const SatinParams& p, const FreeEndTest& isFreeEnd,
                                const SatinContext& context);

}  // namespace engine::stitch::satin
