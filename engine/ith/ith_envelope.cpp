/*
 * Works out the front, the two overlapping backs and the two hem folds of an envelope, and caches
 * the outcome. Points are measured by their signed distance from the start -> end axis. The folds
 * are cut from the flattened path itself, the backs from the front, which already carries the
 * allowance. Checks of the path, the axis and the reach come first, before the outline and region
 * work. Failures are cached too, so a hit must be given the caller's object id.
 */
#include "engine/ith/ith_envelope.h"

#include <algorithm>
#include <limits>

#include "engine/geometry/flatten.h"
#include "engine/geometry/keys.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/region.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/ith/ith_outline.h"

namespace engine::ith {

namespace {

using geometry::Line;
using geometry::Ring;

constexpr double kRingTolerance = 0.025;
constexpr double kMinAxisMm = 0.01;
// Outline that must remain beyond each fold line.
constexpr double kReachMarginMm = 2;
// Tolerance when a back's edge is compared with its hem line, so a tiny shortfall does not refuse
// it.
constexpr double kBackSlackMm = 0.05;

// Distances across and along the axis.
struct Axis {
  // along and across must be unit vectors, or side() would not be in millimetres. across is the
  // left normal, so points left of the axis are positive.
  Point origin, along, across;
  double side(Point p) const { return geometry::dot(p - origin, across); }
};

// The chord where the ring crosses the line at `offset` across the axis;
// nothing unless it crosses exactly twice.
std::optional<Line> foldAt(const Ring& ring, const Axis& axis, double offset) {
  Line hits;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const Point a = ring[k], b = ring[(k + 1) % ring.size()];
    const double sa = axis.side(a) - offset, sb = axis.side(b) - offset;
    // A point exactly on the line counts as below it, so a ring passing through a corner there is
    // counted once and an edge lying on the line adds no hit of its own. It also keeps sa - sb
    // from being zero: sa = 3 and sb = -1 give the crossing at 3 / 4 of the edge.
    if ((sa > 0) == (sb > 0)) continue;
    hits.push_back(geometry::lerp(a, b, sa / (sa - sb)));
  }
  if (hits.size() != 2) return std::nullopt;
  // Both folds run in the axis direction, whichever way round the ring is drawn.
  if (geometry::dot(hits[1] - hits[0], axis.along) < 0) std::swap(hits[0], hits[1]);
  return hits;
}

// The part of the rings on one side of the line at `offset`: below it
// (keepBelow) or above it; nothing unless it is one piece.
std::optional<Ring> sideOf(const geometry::Rings& rings, const Axis& axis, double offset, bool keepBelow,
                           double reach) {
  // A rectangle stands in for the half plane. reach is the largest distance of a front point from
  // the axis origin, so 1 mm more covers the whole front on the kept side.
  const double far = reach + 1;
  const double near = keepBelow ? -far : far;
  const Ring half = {
      axis.origin + axis.along * -far + axis.across * near, axis.origin + axis.along * far + axis.across * near,
      axis.origin + axis.along * far + axis.across * offset, axis.origin + axis.along * -far + axis.across * offset};
  const geometry::Region piece =
      geometry::regionIntersection(geometry::regionFromRings(rings), geometry::regionFromRings({half}));
  if (piece.size() != 1 || !piece.front().holes.empty()) return std::nullopt;
  return piece.front().outline;
}

// Holds every input that shapes the result but not the object id, so equal envelopes of different
// objects share an entry. A new input to compute must be added here.
std::string envelopeKey(const model::Path& path, const Envelope& e, double allowance) {
  std::string key = geometry::pathKey(path);
  for (double v : {e.start.x, e.start.y, e.end.x, e.end.y, e.overlapMm, e.hemMm, allowance})
    key += "/" + num::numberToText(v);
  return key;
}

CalcResult<EnvelopeGeometry> compute(const model::Path& path, const Envelope& e, double allowanceMm,
                                     const std::string& objectId) {
  const auto fail = [&] { return ithFailure("envelope", "ith-validation", objectId); };
  if (path.subpaths.size() != 1 || !path.subpaths[0].closed) return fail();
  const double axisLength = geometry::distance(e.start, e.end);
  // Written as a negation so that a NaN length fails as well; the division below needs a length
  // above zero.
  if (!(axisLength >= kMinAxisMm)) return fail();
  const Point along = (e.end - e.start) * (1 / axisLength);
  const Axis axis{e.start, along, geometry::leftNormal(along)};
  const Ring ring = geometry::flattenSubpath(path.subpaths[0], kRingTolerance);
  if (ring.size() < 3) return fail();
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (Point p : ring) {
    low = std::min(low, axis.side(p));
    high = std::max(high, axis.side(p));
  }
  const double r = e.overlapMm / 2;
  // With an overlap of 56, r is 28 and the outline must reach 30 mm to both sides; 57 needs 30.5.
  if (high < r + kReachMarginMm || low > -(r + kReachMarginMm)) return fail();
  auto upper = foldAt(ring, axis, r), lower = foldAt(ring, axis, -r);
  if (!upper || !lower) return fail();

  IthParams allowance;
  allowance.allowanceMm = allowanceMm;
  auto front = placementOutline(path, allowance, objectId);
  if (!front) return front.error();
  double reach = 0;
  for (const Ring& f : *front) {
    for (Point p : f) reach = std::max(reach, geometry::distance(p, e.start));
  }
  // Each back runs past its fold by the hem. With overlap 20 and hem 10 the folds lie at +10 and
  // -10, the first back ends at +20 and the second starts at -20.
  const double hemLine = r + e.hemMm;
  auto first = sideOf(*front, axis, hemLine, true, reach);
  auto second = sideOf(*front, axis, -hemLine, false, reach);
  if (!first || !second) return fail();
  double firstHigh = -std::numeric_limits<double>::infinity(), secondLow = -firstHigh;
  for (Point p : *first) firstHigh = std::max(firstHigh, axis.side(p));
  for (Point p : *second) secondLow = std::min(secondLow, axis.side(p));
  // The intersection stops where the front does, so a hem line beyond the front gives a back that
  // is too short. With the hem line at 40 and a front reaching 35, 35 < 39.95 fails.
  if (firstHigh < hemLine - kBackSlackMm || secondLow > -(hemLine - kBackSlackMm)) return fail();
  return EnvelopeGeometry{
      std::move(*front), {std::move(*first), std::move(*second)}, {std::move(*upper), std::move(*lower)}};
}

}  // namespace

CalcResult<EnvelopeGeometry> envelopeGeometry(const model::Path& path, const Envelope& envelope, double allowanceMm,
                                              const std::string& objectId) {
  using Outcome = CalcResult<EnvelopeGeometry>;
  static geometry::SharedWeightedCache<Outcome> cache(64);
  const std::string key = envelopeKey(path, envelope, allowanceMm);
  if (const Outcome* hit = cache.find(key)) {
    // The stored error names the object that first asked, so it is copied and given this caller's
    // id.
    if (hit->ok()) return *hit;
    CalculationError err = hit->error();
    err.objectId = objectId;
    return err;
  }
  Outcome outcome = compute(path, envelope, allowanceMm, objectId);
  std::size_t points = 0;
  if (outcome) {
    for (const Ring& f : outcome->front) points += f.size();
    points += outcome->backs[0].size() + outcome->backs[1].size();
  }
  // The weight follows the number of front and back points; the constant gives a cached failure
  // some weight too.
  cache.insert(key, outcome, 16 * points + 64);
  return outcome;
}

}  // namespace engine::ith
