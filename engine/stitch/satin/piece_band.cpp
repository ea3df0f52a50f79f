#include "engine/stitch/satin/piece_band.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/polyline.h"
#include "engine/stitch/satin/rail_column.h"

namespace engine::stitch::satin {

namespace {

constexpr double kDensifyMm = 4;
constexpr double kShortStitchShare = 0.45;
constexpr int kMaxShortStitches = 4;

// The ring with points inserted so that no edge exceeds step.
geometry::Ring densified(const geometry::Ring& ring, double step) {
  geometry::Ring out;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point a = ring[i], b = ring[(i + 1) % ring.size()];
    const int parts = std::max(1, static_cast<int>(std::ceil(geometry::distance(a, b) / step)));
    for (int k = 0; k < parts; ++k) out.push_back(geometry::lerp(a, b, static_cast<double>(k) / parts));
  }
  return out;
}

}  // namespace

// The band a stroke piece is sewn along, if any: its ribbon band (relaxed
// when a hole was joined in), with the extra rules for pieces cut by a ray.
std::optional<Band> pieceBand(const StrokePiece& piece, double spacing) {
  if (piece.rings.size() != 1) return std::nullopt;
  std::optional<Band> band = consistentBand(piece.path, piece.bridged);
  if (!piece.rayCut) return band;
  const bool elongated = elongatedRing(piece.rings[0]);
  if (!band && elongated) band = consistentBand(ringsPath({densified(piece.rings[0], kDensifyMm)}), piece.bridged);
  if (band && !elongated) {
    // A short piece whose rails run apart at an end sews short stitches there.
    const Line run = railColumn(band->pair, {.spacing = spacing}).run;
    int shortOnes = 0;
    for (std::size_t i = 1; i < run.size(); ++i)
      shortOnes += geometry::distance(run[i - 1], run[i]) < kShortStitchShare * band->bandWidthMm ? 1 : 0;
    if (shortOnes >= kMaxShortStitches) band.reset();
  }
  return band;
}

}  // namespace engine::stitch::satin
