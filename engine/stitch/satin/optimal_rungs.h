// The cheapest rungs between the two rails of a band, by dynamic
// programming over pairs of rail samples: short rungs square to both rails
// that stay inside the shape, turning little from one to the next.
//
//   if (auto rungs = optimalRungs(band.pair, index)) cover = columnStitcher(*rungs, context, {.rungsAsGiven = true});
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/region_index.h"
#include "engine/stitch/satin/rail_column.h"
#include "engine/stitch/satin/rungs_to_stitches.h"

namespace engine::stitch::satin {

// The grid of sample pairs is kept to this many cells.
inline constexpr std::size_t kMaxRungCells = 900000;

// Both rails sampled every `sampleMm`; a grid beyond 900,000 pairs samples
// more coarsely (up to every 0.4 mm, or sampleMm when coarser) and gives
// nothing when even that does not fit. A pair (i, j) is a rung when it is at most max(12, 2y) long (y
// the rails' mean gap, at least 1) and its points at 0.2, 0.5 and 0.8 lie
// inside or within 0.04 mm of the outline. Each rung costs its length and
// squareness to both rails' tangents (over +-0.8 mm) and how far its two
// fractions differ; a move to the next pair adds that cost times the rail
// step and the change of the rung's angle, single-rail moves a little more.
// A rail turning sharply towards the inside far from the other rail (a
// hook) makes every rung an inner-mix rung, which weighs squareness less
// and turning more. The cheapest path from the first to the last pair,
// each rung pulled in at both ends by min(0.015, 0.08 x its length), its
// usable width min(length, twice its centre's distance to the outline).
// Nothing when no path exists.
std::optional<std::vector<Rung>> optimalRungs(const RailPair& rails, const geometry::RegionIndex& shape,
                                              double sampleMm = 0.16);

// The rails with their cheapest rungs as rung hints in place of any they
// had (the rails sampled every 0.4 mm): every rung whose ends lie at least 1 mm along either rail from the
// last hint's and further along both, so a rail column steps its rungs
// square across the band instead of by equal fractions of the two rails.
// Nothing when optimalRungs finds no rungs. Cached by the rails and the shape.
std::optional<RailPair> withOptimalHints(const RailPair& rails, const geometry::Rings& shape);

}  // namespace engine::stitch::satin
