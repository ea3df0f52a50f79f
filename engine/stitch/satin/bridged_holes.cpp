/*
 * Turns an outline and one of its holes into a single closed ring. The path is flattened to rings,
 * and the outer rings' corners are tried in order until one has a suitable hole close by. Both
 * rings are then opened at that spot and joined by two short bridges. The first corner that passes
 * wins, so one call removes one hole at most.
 */
#include "engine/stitch/satin/bridged_holes.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/segment_crossing.h"
#include "engine/stitch/satin/arc_line.h"

namespace engine::stitch::satin {

namespace {

using geometry::Line;
using geometry::Point;

constexpr double kFlattenMm = 0.05;
constexpr double kCornerDeg = 70;
constexpr double kNearestMm = 0.6;
constexpr double kFarthestMm = 6;
constexpr double kGapMm = 0.15;
constexpr double kInsideSampleMm = 0.1;

// True when the segment's inner samples all lie inside the shape.
bool insideLine(const geometry::RegionIndex& shape, Point a, Point b) {
  const int n = std::max(2, static_cast<int>(std::ceil(geometry::distance(a, b) / kInsideSampleMm)));
  for (int k = 1; k < n; ++k) {
    if (!shape.contains(geometry::lerp(a, b, static_cast<double>(k) / n))) return false;
  }
  // The two ends lie on outlines and may each count as a cut; a third cut means the line crosses
  // an outline between two samples.
  return shape.segmentCuts(a, b).size() <= 2;
}

}  // namespace

std::optional<model::Path> bridgedHoles(const model::Path& path) {
  if (path.subpaths.empty()) return std::nullopt;
  for (const model::Subpath& sub : path.subpaths) {
    if (!sub.closed) return std::nullopt;
  }
  const geometry::Rings rings = geometry::pathRings(path, kFlattenMm);
  const std::vector<bool> holes = geometry::holeFlags(rings);
  if (std::none_of(holes.begin(), holes.end(), [](bool h) { return h; })) return std::nullopt;
  const geometry::RegionIndex shape(rings);
  for (std::size_t o = 0; o < rings.size(); ++o) {
    if (holes[o]) continue;
    const Line& outer = rings[o];
    const double orientation = geometry::signedArea(outer);
    for (const geometry::Corner& c : geometry::corners(outer, true, kCornerDeg)) {
      // Multiplying by the signed area makes the test independent of the ring's winding.
      if (c.sign * orientation <= 0) continue;  // turning away from the inside
      const Point p = outer[c.index];
      double best = INFINITY;
      std::size_t hole = 0;
      double along = 0;
      for (std::size_t h = 0; h < rings.size(); ++h) {
        if (!holes[h]) continue;
        const ArcLine hl(rings[h], true);
        const double s = hl.project(p);
        const double d = geometry::distance(p, hl.pointAt(s));
        if (d < best) {
          best = d;
          hole = h;
          along = s;
        }
      }
      // Only the nearest hole counts: when it is out of range the corner is skipped, even if
      // another hole would fit.
      if (!(best >= kNearestMm && best <= kFarthestMm)) continue;
      const ArcLine ol(outer, true), hl(rings[hole], true);
      const Point q = hl.pointAt(along);
      if (!insideLine(shape, p, q)) continue;
      const double atP = ol.at(c.index);
      // The outline from just after p round to just before it, then the hole
      // from beside q round to its other side, whichever way keeps the two
      // bridges apart.
      const Line around = ol.between(atP + kGapMm, atP - kGapMm + ol.length());
      Line ring = around;
      Line hole1 = hl.between(along + kGapMm, along - kGapMm + hl.length());
      Line hole2 = hole1;
      std::reverse(hole2.begin(), hole2.end());
      const auto crossing = [&](const Line& h) {
        return geometry::segmentsCross(around.back(), h.front(), h.back(), around.front());
      };
      // The bridges run from the outline's end to the hole's start and from the hole's end back to
      // the outline's start. If they cross, the ring would intersect itself, so the hole is walked
      // backwards.
      const Line& way = crossing(hole1) ? hole2 : hole1;
      ring.insert(ring.end(), way.begin(), way.end());
      model::Path out;
      for (std::size_t i = 0; i < rings.size(); ++i) {
        if (i == hole) continue;
        const Line& r = i == o ? ring : rings[i];
        model::Subpath sub;
        sub.closed = true;
        // Anchors get no handles, so curves come back as flattened polylines, in the untouched
        // rings too.
        for (Point x : r) sub.anchors.push_back({x, std::nullopt, std::nullopt, false});
        out.subpaths.push_back(std::move(sub));
      }
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace engine::stitch::satin
