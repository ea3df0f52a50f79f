// Ribbon bands: a single closed outline read as two rails between two
// rounded ends (a capsule, a bent ribbon), so it can be sewn as a rail
// column along its length.
//
//   if (auto band = ribbonBand(path)) railColumn(band->pair, 0.4, {});
#pragma once

#include <optional>

#include "engine/model/path.h"
#include "engine/stitch/satin/rail_column.h"

namespace engine::stitch::satin {

struct Band {
  RailPair pair;
  double bandWidthMm = 0;
  double widestRungMm = 0;  // measured by consistentBand only
};

// One closed sub-path flattening to one ring of at least 8 points. The band
// width is the median distance of evenly spaced samples to the nearest
// sample at least 15 % of the length away; the caps are the two runs of
// samples where the outline turns by 150 degrees or more over a window of
// 2.5 band widths (relaxed: a third, short run is dropped), at least 15 %
// of the length apart, then moved to where the two halves of the ring lie
// most alike. Rail a runs from cap 1 to cap 2, rail b the other side the
// same way; corners of a rail near the other one add rung hints on both
// sides, so the rungs fan round them.
std::optional<Band> ribbonBand(const model::Path& path, bool relaxed = false);

// The ribbon band when it is a consistent one: its widest rung (rail
// column at 0.5 mm) at most max(1.9 x band width, band width + 1.5 mm).
std::optional<Band> consistentBand(const model::Path& path, bool relaxed = false);

}  // namespace engine::stitch::satin
