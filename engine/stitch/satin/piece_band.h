// The band a stroke piece is sewn along: its ribbon band, when that is a
// consistent one, with the extra rules for pieces cut along a ray.
//
//   if (auto band = pieceBand(piece, 0.24)) sewAlong(band->pair);
#pragma once

#include <optional>

#include "engine/stitch/satin/ribbon_band.h"
#include "engine/stitch/satin/stroke_pieces.h"

namespace engine::stitch::satin {

// A piece of one ring: its consistent ribbon band (relaxed when a hole was
// joined in). A ray-cut elongated piece without one retries with its ring
// densified to points every 4 mm; a ray-cut piece that is not elongated
// drops its band when the rail column at `spacing` sews at least 4
// stitches shorter than 0.45 x the band width (its rails run apart).
// Rails that meet at a squared end of a piece with butts start at its two
// corners there, so the column covers the end to its corners.
std::optional<Band> pieceBand(const StrokePiece& piece, double spacing);

}  // namespace engine::stitch::satin
