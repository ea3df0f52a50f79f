// Cut-line contours around shapes: the outline at a distance around the
// closed shapes and lines of a selection, rounded on request, as a path of
// smooth anchors. The appliqué contour dialog previews and applies it.
//
//   ContourParams p{.distanceMm = 4, .smoothing = 4, .finalQuality = true};
//   auto outline = contourPath(selectionPath, p);   // nullopt: nothing left
#pragma once

#include <optional>

#include "engine/model/path.h"
#include "engine/result.h"

namespace engine::geometry {

struct ContourParams {
  double distanceMm = 4;
  // 0..10: the rounding radius in tenths of the distance.
  double smoothing = 4;
  // The final quality unions the pieces one by one, retrying a piece that
  // fails shifted by a grid step; the preview unions them in batches of 32.
  bool finalQuality = false;
};

// Every sub-path flattened at 0.1 mm: closed ones are rings, open ones lines.
// Rings that lie inside other rings (holes) are dropped; the others grow by
// the distance with round joins (arc steps of 15 degrees or less), lines
// become capsules of that radius, and all is united. With smoothing, the
// union is closed by the radius smoothing / 10 x distance, which rounds its
// inner corners (a closing that leaves nothing keeps the sharp outline).
// Each outline of the result is resampled at 0.1 mm and simplified at
// 0.08 mm; outlines under 5 mm² are dropped. Points that turn by more than 35
// degrees stay corners, the others become smooth anchors with handles along
// the neighbours' direction. Nothing when no outline is left. Fails with
// "region.unionFailed" when the union cannot be made.
Result<std::optional<model::Path>> contourPath(const model::Path& source, const ContourParams& params);

}  // namespace engine::geometry
