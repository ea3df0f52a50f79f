// The envelope back of an in-the-hoop article: two back pieces that overlap
// across an axis, each with a hem folded along a line parallel to it, so
// the article can be filled without a turning opening.
//
//   CalcResult<EnvelopeGeometry> g = envelopeGeometry(path, envelope, params.allowanceMm);
//   // g->front: the cut outline; g->backs[0], g->backs[1]; g->folds: the two hem folds
#pragma once

#include <array>

#include "engine/geometry/point.h"
#include "engine/ith/ith_record.h"
#include "engine/model/path.h"

namespace engine::ith {

struct EnvelopeGeometry {
  geometry::Rings front;                // the allowance outline
  std::array<geometry::Ring, 2> backs;  // the first back below the far fold, the second above the near one
  std::array<geometry::Line, 2> folds;  // where the outline crosses the axis moved by +r and by -r
};

// With r = overlapMm / 2, measured across the start -> end axis (positive to
// its left): the folds are the chords where the outline (flattened at
// 0.025 mm) crosses the lines at +r and -r; the first back is the part of
// the front outline on the negative side of the line at +(r + hemMm), the
// second the part on the positive side of the line at -(r + hemMm).
//
// Fails with "ith.error.envelope" (stage "ith-validation") unless the path
// is one closed sub-path, the axis is at least 0.01 mm long, the outline
// reaches at least r + 2 mm to both sides of it, each fold line crosses the
// outline exactly twice, and each back is one piece reaching at least
// r + hemMm - 0.05 mm past the axis. The front fails as the placement
// outline does.
CalcResult<EnvelopeGeometry> envelopeGeometry(const model::Path& path, const Envelope& envelope, double allowanceMm,
                                              const std::string& objectId = "");

}  // namespace engine::ith
