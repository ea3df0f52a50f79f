/*
 * Measures how sharply an outline turns at its ring points and gathers inward turns that face each
 * other into round zones. The corner search thins its hits from the sharpest down, then restores
 * ring order. The zone builder takes those corners, joins suitable pairs in disjoint sets and
 * gives each set a centre and a radius. The sets hold indices into the corner list, so that list
 * must stay unchanged while zones are built.
 */
#include "engine/stitch/satin/junction_zones.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/disjoint_sets.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/ring.h"
#include "engine/stitch/satin/arc_line.h"

namespace engine::stitch::satin {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kZoneTurnDeg = 40;
constexpr double kZoneArmMm = 0.4;
constexpr double kZoneMergeMm = 1.2;
constexpr double kPairMm = 4;
constexpr double kApartAlong = 3;
constexpr double kZoneMarginMm = 0.9;

}  // namespace

std::vector<OutlineCorner> outlineCorners(const geometry::Rings& rings, double minTurnDeg, double armMm, double mergeMm,
                                          bool inwards) {
  // The ring's winding and its hole flag both enter the sign below, so a ring may run either way
  // round.
  const std::vector<bool> holes = geometry::holeFlags(rings);
  std::vector<OutlineCorner> found;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    if (rings[r].size() < 3) continue;
    const ArcLine line(rings[r], true);
    if (!(line.length() > 2 * armMm)) continue;
    // +1 when the shape's inside lies left of the ring's way.
    const double inside = (geometry::signedArea(rings[r]) >= 0 ? 1.0 : -1.0) * (holes[r] ? -1.0 : 1.0);
    for (std::size_t i = 0; i < rings[r].size(); ++i) {
      const double s = line.at(i);
      const Point p = rings[r][i];
      const Point in = geometry::normalized(p - line.pointAt(s - armMm));
      const Point out = geometry::normalized(line.pointAt(s + armMm) - p);
      // The signed angle between the two arms, flipped so that an outward corner is positive: on a
      // counterclockwise square, in (1, 0) and out (0, 1) give +90, while the notch of an L gives
      // -90.
      const double turn = num::atan2(geometry::cross(in, out), geometry::dot(in, out)) * 180 / kPi * inside;
      // A right turn (against the inside) opens the shape: an inward corner.
      const double signedTurn = inwards ? -turn : turn;
      if (signedTurn >= minTurnDeg) found.push_back({r, i, p, s, signedTurn});
    }
  }
  std::vector<std::size_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Only kept corners drop others, so the order decides the result: with mergeMm 1.2 and turns of
  // 90, 60 and 50 degrees at 0, 1 and 2 mm on a line, the second goes and the third stays.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return found[a].turnDeg > found[b].turnDeg; });
  std::vector<OutlineCorner> kept;
  for (std::size_t i : order) {
    const bool near = std::any_of(kept.begin(), kept.end(), [&](const OutlineCorner& k) {
      return geometry::distance(k.p, found[i].p) < mergeMm;
    });
    if (!near) kept.push_back(found[i]);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const OutlineCorner& a, const OutlineCorner& b) {
    return a.ring != b.ring ? a.ring < b.ring : a.vertex < b.vertex;
  });
  return kept;
}

std::vector<JunctionZone> junctionZones(const geometry::Rings& rings, double turnLimitDeg) {
  const std::vector<OutlineCorner> corners = outlineCorners(rings, kZoneTurnDeg, kZoneArmMm, kZoneMergeMm, true);
  std::vector<double> ringLength(rings.size(), 0);
  for (std::size_t r = 0; r < rings.size(); ++r)
    ringLength[r] = rings[r].size() >= 2 ? ArcLine(rings[r], true).length() : 0;
  geometry::DisjointSets groups(corners.size());
  std::vector<bool> paired(corners.size(), false);
  for (std::size_t i = 0; i < corners.size(); ++i) {
    for (std::size_t j = i + 1; j < corners.size(); ++j) {
      const OutlineCorner &a = corners[i], &b = corners[j];
      if (a.turnDeg > turnLimitDeg || b.turnDeg > turnLimitDeg) continue;
      const double d = geometry::distance(a.p, b.p);
      if (d > kPairMm) continue;
      if (a.ring == b.ring) {
        const double along = std::abs(a.along - b.along);
        // The shorter way round counts: on a 30 mm ring, positions 1 and 27 are 4 mm apart, not
        // 26, too little for corners 2 mm from each other, which need max(4, 6).
        if (std::min(along, ringLength[a.ring] - along) < std::max(kPairMm, kApartAlong * d)) continue;
      }
      groups.unite(static_cast<int>(i), static_cast<int>(j));
      paired[i] = paired[j] = true;
    }
  }
  std::vector<JunctionZone> zones;
  for (std::size_t g = 0; g < corners.size(); ++g) {
    // Each group is built once, at its representative index. An unpaired corner represents itself
    // and would otherwise become a zone of one.
    if (!paired[g] || groups.find(static_cast<int>(g)) != static_cast<int>(g)) continue;
    JunctionZone zone;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      if (paired[i] && groups.find(static_cast<int>(i)) == static_cast<int>(g)) zone.members.push_back(corners[i]);
    }
    Point sum{0, 0};
    for (const OutlineCorner& c : zone.members) sum = sum + c.p;
    zone.center = sum * (1.0 / static_cast<double>(zone.members.size()));
    for (const OutlineCorner& c : zone.members) zone.r = std::max(zone.r, geometry::distance(c.p, zone.center));
    zone.r += kZoneMarginMm;
    zones.push_back(std::move(zone));
  }
  return zones;
}

}  // namespace engine::stitch::satin
