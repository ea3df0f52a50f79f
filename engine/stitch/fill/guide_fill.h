// Fill rows led by a guide curve: along it, rows are the curves lying a
// whole number of spacings from the guide (iso-lines of the distance to
// it); across it, the guide becomes angle lines square to it wherever it
// turns, and the angle-line fill sews between them.
//
//   std::vector<Line> rows = guideAlongFill(rings, guide, {.spacing = 0.4, .stitchLen = 3});
//   std::vector<AngleLine> lines = guideAcrossLines(guide, rings);   // none for fewer than 2
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/stitch/fill/fill_params.h"
#include "engine/stitch/rows.h"

namespace engine::stitch::fill {

// The guide raster's largest size and finest scale, and the most levels.
inline constexpr long kMaxGuideCells = 1600000;
inline constexpr double kGuidePxPerMm = 8;
inline constexpr int kMaxGuideLevels = 3000;
inline constexpr int kMaxGuideLines = 24;

struct GuideAlongParams {
  double spacing = 0.4;
  double stitchLen = 3;
  OffsetRule offsetRule;
  double pullCompMm = 0;
  double pullCompPct = 0;
  bool gradientMode = false;  // every row its own run
};

// Rows parallel to the guide from its far side on one hand to the far side
// on the other, each resampled at the stitch length from the offset rule's
// position, joined to the next row over a short straight inside step.
// Results are kept per rings, guide and parameters (emptied with the
// shared caches).
std::vector<geometry::Line> guideAlongFill(const geometry::Rings& rings, const std::vector<geometry::Point>& guide,
                                           const GuideAlongParams& p);

// Angle lines square to the guide at its ends, where its turning changes
// sense and in the middle of every stretch that turns; each reaches past
// the shape and the guide on both sides.
std::vector<AngleLine> guideAcrossLines(const std::vector<geometry::Point>& guide, const geometry::Rings& rings);

}  // namespace engine::stitch::fill
