// The fill generator: a closed area covered with parallel rows of stitches.
//
// The path is split into islands, each island's rows are laid by its
// pattern's needle rule and strung into as few runs as possible (serpentine
// sections with hidden travel), cleaned at the outline and optionally
// followed by an edge contour; the underlay is sewn first and led into the
// cover; the islands are sewn in the order with the fewest trims.
//
//   FillParams params = readFillParams(object.params);
//   Result<std::vector<Line>> runs = generateFill(object.path, params, {.startNear = needle});
//   // runs->front() starts near the needle; a gap between runs is a jump or trim
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"
#include "engine/result.h"
#include "engine/stitch/fill/fill_params.h"

namespace engine::stitch::fill {

using geometry::Line;
using geometry::Point;

// What the compile tells the fill about its neighbours.
struct FillContext {
  std::optional<Point> startNear;  // the fill should start near here
  std::optional<Point> endNear;    // and end near here
  double trimMm = 8;               // gaps longer than this are trims
  bool lockFirst = false;          // keep the first island first
  // Replaces the count of trims when candidates are compared.
  std::function<double(const std::vector<Line>&)> score;
  double maxSatinStitchMm = 8;  // bounds the stitches of the "satin" pattern
  // The path whose extent the gradient spans (the whole object, when its
  // islands are filled one by one); the filled path's own when absent.
  std::optional<model::Path> gradientDomain;
  // Receive the cover runs and the underlay runs apart.
  std::function<void(const std::vector<Line>&)> captureCover;
  std::function<void(const std::vector<Line>&)> captureUnderlay;
  // Areas later objects cover (lists of rings); with walkThroughCorridors
  // the serpentine may travel through them (routes of at most 90 mm that do
  // not run along the shape's outline) where no way inside is left.
  // The in-shape routers and the underlay's safe region reach into them too.
  std::vector<geometry::Rings> corridors;
  bool walkThroughCorridors = false;
  // The corridors, traced closer to the covers' outlines, that bound the
  // underlay's travel; the cover corridors when empty.
  std::vector<geometry::Rings> underlayGuardCorridors;
};

// Fails with "fill.unavailable" (the detail names what) for parameters
// this generator cannot fill alone: cover-thin fills, which need the
// objects sewn after them (coverThinFill in cover_thin.h).
Status fillAvailable(const FillParams& p);

// The runs of the whole path, islands in order. Degenerate shapes (no
// rings, no area, no rows) give no runs.
Result<std::vector<Line>> generateFill(const model::Path& path, const FillParams& p, const FillContext& ctx = {});

// The runs of one island.
Result<std::vector<Line>> generateFillShape(const model::Path& path, const FillParams& p, const FillContext& ctx = {});

// The score a candidate list of runs is judged by: the context's score (or
// the number of gaps longer than trimMm), plus 1 for ending farther than
// trimMm from endNear and 1 for starting farther from startNear; infinite
// for no runs.
double fillScore(const std::vector<Line>& runs, const FillContext& ctx, std::optional<Point> startNear);

// Serpentine variants are searched only for shapes of at most this many
// components.
inline constexpr int kMaxVariantComponents = 10;

}  // namespace engine::stitch::fill
