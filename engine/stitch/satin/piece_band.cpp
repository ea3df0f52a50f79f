#include "engine/stitch/satin/piece_band.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/polyline.h"
#include "engine/stitch/satin/arc_line.h"
#include "engine/stitch/satin/rail_column.h"

namespace engine::stitch::satin {

namespace {

constexpr double kDensifyMm = 4;
constexpr double kShortStitchShare = 0.45;
constexpr int kMaxShortStitches = 4;
constexpr double kSquaredCornerDeg = 60;
constexpr double kCornerArmMm = 0.25;
// How far from where its rails meet a squared end's corners may lie, in band widths.
constexpr double kEndReach = 1.5;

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

// A squared end's corner on a rail: the sharpest turn (over +-0.25 mm,
// at least 60 degrees) within `reach` of the rail's start, as a distance
// along it; 0 when there is none.
double squaredCornerAlong(const Line& rail, double reach) {
  const ArcLine line(rail, false);
  double best = 0, sharpest = kSquaredCornerDeg;
  for (std::size_t i = 1; i + 1 < rail.size() && line.at(i) <= reach; ++i) {
    const double s = line.at(i);
    if (s < kCornerArmMm || s + kCornerArmMm > line.length()) continue;
    const double turn = turnDeg(geometry::normalized(rail[i] - line.pointAt(s - kCornerArmMm)),
                                geometry::normalized(line.pointAt(s + kCornerArmMm) - rail[i]));
    if (turn >= sharpest) {
      sharpest = turn;
      best = s;
    }
  }
  return best;
}

// Rails that meet at a squared end start at its two corners instead (a
// rail that starts on one keeps its start), so the first rung runs along
// the end and covers it to its corners; the hints keep their points on the
// shortened rails.
void startAtSquaredCorners(Band& band) {
  const double reach = kEndReach * band.bandWidthMm;
  const double cutA = squaredCornerAlong(band.pair.a, reach), cutB = squaredCornerAlong(band.pair.b, reach);
  if (!(cutA > 0 || cutB > 0)) return;
  const ArcLine a(band.pair.a, false), b(band.pair.b, false);
  std::vector<RungHint> hints;
  for (const RungHint& h : band.pair.hints) {
    const double ta = (h.ta * a.length() - cutA) / (a.length() - cutA),
                 tb = (h.tb * b.length() - cutB) / (b.length() - cutB);
    if (ta > 0 && ta < 1 && tb > 0 && tb < 1) hints.push_back({ta, tb});
  }
  band.pair = {a.between(cutA, a.length()), b.between(cutB, b.length()), std::move(hints)};
}

void reverseBand(Band& band) {
  std::reverse(band.pair.a.begin(), band.pair.a.end());
  std::reverse(band.pair.b.begin(), band.pair.b.end());
  for (RungHint& h : band.pair.hints) h = {1 - h.ta, 1 - h.tb};
  std::reverse(band.pair.hints.begin(), band.pair.hints.end());
}

// The band a stroke piece is sewn along, if any: its ribbon band (relaxed
// when a hole was joined in), with the extra rules for pieces cut by a ray.
std::optional<Band> foundBand(const StrokePiece& piece, double spacing) {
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

}  // namespace

std::optional<Band> pieceBand(const StrokePiece& piece, double spacing) {
  std::optional<Band> band = foundBand(piece, spacing);
  if (band && piece.butts > 0) {
    for (int end = 0; end < 2; ++end) {
      startAtSquaredCorners(*band);
      reverseBand(*band);
    }
  }
  return band;
}

}  // namespace engine::stitch::satin
