/*
 * Cuts a path's area in two along a drawn line, or opens a hole to its outline when the line links
 * them. Rays cast from both line ends against the flattened rings choose the case: two hits on one
 * ring close the line along that ring, an outline and its hole are merged into one ring, and
 * otherwise the line is closed along an enlarged box. Both kinds of closed polygon go through the
 * same division, which rebuilds the parts with the source paths at hand. When no cut comes about,
 * the input path is returned as the only element.
 */
#include "engine/geometry/split_path.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/curve_snap.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/region.h"
#include "engine/geometry/region_path.h"
#include "engine/geometry/ring.h"

namespace engine::geometry {

namespace {

constexpr double kMinPartMm2 = 0.05;
// Rings, bounds, area and the subpath count in the joining case share this tolerance, so that hits
// and ring indices refer to the same flattened shape.
constexpr double kFlattenMm = 0.1;

struct Hit {
  std::size_t ring = 0;
  std::size_t edge = 0;  // from ring[edge] to ring[edge + 1]
  // Orders two hits that lie on the same edge: 0 at its start, 1 at its end.
  double along = 0;      // parameter on the edge
  Point p;
  double t = INFINITY;  // distance along the ray
};

// The nearest crossing of the ray from o along unit d with a ring edge, within reach.
std::optional<Hit> castRay(Point o, Point d, const Rings& rings, double reach) {
  std::optional<Hit> best;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    const Ring& ring = rings[r];
    for (std::size_t e = 0; e < ring.size(); ++e) {
      const Point a = ring[e], b = ring[(e + 1) % ring.size()];
      const Point s = b - a;
      const double denom = cross(d, s);
      // A parallel edge has no single crossing, and the divisions below would give infinity or
      // NaN.
      if (denom == 0) continue;
      // Solves o + d * t = a + s * u. From (3, 2) along (0, -1) to the edge (0, 0)-(10, 0), this
      // gives t = 2 and u = 0.3. As d has unit length, t is in mm and comparable with reach.
      const double t = cross(a - o, s) / denom, u = cross(a - o, d) / denom;
      if (t < 0 || t > reach || u < 0 || u > 1) continue;
      if (!best || t < best->t) best = Hit{r, e, u, o + d * t, t};
    }
  }
  return best;
}

// The ring's vertices walked forward from just after hit `from` to the
// vertex that starts the edge of hit `to`.
std::vector<Point> arcBetween(const Ring& ring, const Hit& from, const Hit& to) {
  std::vector<Point> out;
  const std::size_t n = ring.size();
  // No vertex lies between when the target is further along the same edge. When it lies behind,
  // the walk has to go round the whole ring.
  if (from.edge == to.edge && to.along >= from.along) return out;
  for (std::size_t k = (from.edge + 1) % n;; k = (k + 1) % n) {
    out.push_back(ring[k]);
    // Tested after the push, so the starting vertex of the target edge is included: from edge 2 to
    // edge 0 of four gives vertices 3 and 0.
    if (k == to.edge) break;
  }
  return out;
}

// The ring walked once round from a hit back to it.
std::vector<Point> loopFrom(const Ring& ring, const Hit& hit) {
  std::vector<Point> out{hit.p};
  const std::size_t n = ring.size();
  // Starts at the end of the hit edge and finishes at its start, so each vertex appears once
  // between the two copies of the hit point.
  for (std::size_t k = 1; k <= n; ++k) out.push_back(ring[(hit.edge + k) % n]);
  out.push_back(hit.p);
  return out;
}

// Where the ray from o along d leaves the box.
Point exitBox(Point o, Point d, const Bounds& box) {
  double t = INFINITY;
  if (d.x > 0) t = std::min(t, (box.maxX - o.x) / d.x);
  if (d.x < 0) t = std::min(t, (box.minX - o.x) / d.x);
  if (d.y > 0) t = std::min(t, (box.maxY - o.y) / d.y);
  if (d.y < 0) t = std::min(t, (box.minY - o.y) / d.y);
  // The smallest t is the first wall reached. A zero direction meets no wall, leaves t infinite
  // and returns o itself.
  return std::isfinite(t) ? o + d * std::max(0.0, t) : o;
}

// The box corners met walking counter-clockwise (in box order) from point a on the boundary to point b.
std::vector<Point> boxWalk(Point a, Point b, const Bounds& box) {
  const Point corners[4] = {{box.maxX, box.minY}, {box.maxX, box.maxY}, {box.minX, box.maxY}, {box.minX, box.minY}};
  // The position along the boundary, 0 at (minX, minY) going by +x first.
  const auto perimeterPos = [&](Point p) {
    const double w = box.width(), h = box.height();
    // The tolerance absorbs rounding in the computed exit points. A point on none of the first
    // three sides is taken to be on the minX side.
    if (std::fabs(p.y - box.minY) < 1e-9) return p.x - box.minX;
    if (std::fabs(p.x - box.maxX) < 1e-9) return w + (p.y - box.minY);
    if (std::fabs(p.y - box.maxY) < 1e-9) return w + h + (box.maxX - p.x);
    return 2 * w + h + (box.maxY - p.y);
  };
  const double w = box.width(), h = box.height(), total = 2 * (w + h);
  const double cornerPos[4] = {w, w + h, 2 * w + h, total};
  double from = perimeterPos(a), to = perimeterPos(b);
  // A target at or before the start is reached only by passing (minX, minY), so it moves one lap
  // on; the second lap below finds the corners beyond that point.
  if (to <= from) to += total;
  std::vector<Point> out;
  for (int lap = 0; lap < 2; ++lap) {
    for (int k = 0; k < 4; ++k) {
      const double c = cornerPos[k] + lap * total;
      // Strict comparisons leave out a corner that coincides with a or b, which the caller's
      // polygon already holds.
      if (c > from && c < to) out.push_back(corners[k]);
    }
  }
  return out;
}

model::Path cornerPath(const std::vector<Point>& ring) {
  model::Subpath sub;
  sub.closed = true;
  for (const Point& p : ring) sub.anchors.push_back({p, std::nullopt, std::nullopt, false});
  return {{sub}};
}

}  // namespace

std::vector<model::Path> splitPathByLine(const model::Path& path, const std::vector<Point>& input,
                                         const std::optional<model::Path>& preserve) {
  std::vector<Point> line;
  for (const Point& p : input) {
    // A repeated point could leave an end segment without length, and so without a direction to
    // extend.
    if (line.empty() || distance(line.back(), p) > 1e-6) line.push_back(p);
  }
  if (line.size() < 2) return {path};
  const Rings rings = pathRings(path, kFlattenMm);
  const Bounds bounds = pathBounds(path, kFlattenMm);
  if (rings.empty() || bounds.empty()) return {path};
  const double larger = std::max(bounds.width(), bounds.height());
  const double reach = larger + 10;
  // Both directions point away from the line, so the rays lengthen it instead of running back over
  // it.
  const Point startDir = normalized(line[0] - line[1]);
  const Point endDir = normalized(line.back() - line[line.size() - 2]);
  const auto startHit = castRay(line.front(), startDir, rings, reach);
  const auto endHit = castRay(line.back(), endDir, rings, reach);

  std::vector<model::Path> sources{path};
  if (preserve) sources.push_back(*preserve);
  const Region area = pathRegion(path, kFlattenMm);

  // Divides the area by a polygon; nothing when a part would be too small.
  const auto divide = [&](const std::vector<Point>& polygon) -> std::optional<std::vector<model::Path>> {
    const Region cutter = regionFromRings({polygon});
    const Region inside = regionIntersection(area, cutter);
    const Region outside = regionDifference(area, cutter);
    // Checked before any path is built. A cut 0.001 mm inside a 10 mm square would leave a strip
    // of 0.01 mm², so it is cancelled.
    if (regionArea(inside) < kMinPartMm2 || regionArea(outside) < kMinPartMm2) return std::nullopt;
    std::vector<model::Path> parts;
    for (const Region* part : {&inside, &outside}) {
      auto p = regionToPath(*part, {sources, false, kMinPartMm2});
      // One failed conversion cancels the whole division, so a part is never returned without its
      // counterpart.
      if (!p) return std::nullopt;
      parts.push_back(std::move(*p));
    }
    return parts;
  };

  if (startHit && endHit && distance(startHit->p, endHit->p) > 1e-6) {
    if (startHit->ring == endHit->ring) {
      std::vector<Point> polygon{startHit->p};
      polygon.insert(polygon.end(), line.begin(), line.end());
      polygon.push_back(endHit->p);
      // Closes the polygon from the end hit forward to the start hit. For a 10 mm square cut from
      // (3, 2) to (3, 8), the hits are (3, 0) and (3, 10), the arc adds (0, 10) and (0, 0), and
      // the polygon covers 30 mm². The other arc would only swap the two parts.
      const auto arc = arcBetween(rings[endHit->ring], *endHit, *startHit);
      polygon.insert(polygon.end(), arc.begin(), arc.end());
      if (auto parts = divide(polygon)) return *parts;
      return {path};
    }
    const auto holes = holeFlags(rings);
    // At most one of the two flags can be true. Two outlines or two different holes set neither
    // and go on to the box.
    const bool startOuter = !holes[startHit->ring] && holes[endHit->ring];
    const bool endOuter = !holes[endHit->ring] && holes[startHit->ring];
    if (startOuter || endOuter) {
      const Hit& outer = startOuter ? *startHit : *endHit;
      const Hit& hole = startOuter ? *endHit : *startHit;
      // The hole may belong to another outline; one of its vertices decides.
      if (pointInRing(rings[hole.ring].front(), rings[outer.ring])) {
        // Outline, then along the line into the hole, round it and back out.
        std::vector<Point> towardsHole = line;
        if (!startOuter) std::reverse(towardsHole.begin(), towardsHole.end());
        std::vector<Point> merged = loopFrom(rings[outer.ring], outer);
        // The line is walked in and later back out, so the slit has no width and removes no area.
        merged.insert(merged.end(), towardsHole.begin(), towardsHole.end());
        const auto round = loopFrom(rings[hole.ring], hole);
        merged.insert(merged.end(), round.begin(), round.end());
        merged.insert(merged.end(), towardsHole.rbegin(), towardsHole.rend());
        Ring joined;
        for (const Point& p : merged) {
          // The pieces share their end points, and a line end may lie on a hit; repeats would
          // become edges without length.
          if (joined.empty() || distance(joined.back(), p) > 1e-7) joined.push_back(p);
        }
        while (joined.size() > 1 && distance(joined.back(), joined.front()) <= 1e-7) joined.pop_back();
        model::Path out;
        auto snapped = snapRingToCurves(joined, sources);
        // Without a match to the source curves, the joined ring is kept as straight segments.
        out.subpaths.push_back(snapped ? *snapped : cornerPath(joined).subpaths[0]);
        // Counts only subpaths that flatten to more than one point, because it must keep step with
        // the indices in rings. The others are copied without advancing it.
        std::size_t ringIndex = 0;
        for (const model::Subpath& sub : path.subpaths) {
          if (flattenSubpath(sub, kFlattenMm).size() <= 1) {
            out.subpaths.push_back(sub);
            continue;
          }
          // The joined ring replaces these two; other subpaths keep their original curves.
          if (ringIndex != outer.ring && ringIndex != hole.ring) out.subpaths.push_back(sub);
          ++ringIndex;
        }
        return {out};
      }
    }
  }
  // The line closed along a box around the path.
  Bounds box = bounds;
  const double grow = larger / 2 + 10;
  box.minX -= grow, box.minY -= grow, box.maxX += grow, box.maxY += grow;
  const Point a = exitBox(line.front(), startDir, box), b = exitBox(line.back(), endDir, box);
  std::vector<Point> polygon{a};
  polygon.insert(polygon.end(), line.begin(), line.end());
  polygon.push_back(b);
  // For a 10 mm square at the origin the box spans -15 to 25. A line at y = 4 from left to right
  // leaves at b = (25, 4), position 59, and a = (-15, 4) is at 141, so the corners at 80 and 120
  // are added and the polygon covers everything above the line.
  const auto corners = boxWalk(b, a, box);
  polygon.insert(polygon.end(), corners.begin(), corners.end());
  if (auto parts = divide(polygon)) return *parts;
  // Also reached when the line passes beside the shape, since one side of the division then has no
  // area.
  return {path};
}

}  // namespace engine::geometry
