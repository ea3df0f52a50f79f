/*
 * Pairs nested closed outlines into rings and sews round the gap between each outer and inner one.
 * ringPairs builds a containment tree, and collect walks it from each outermost outline, pairing a
 * ring with its one significant child and going on with whatever lies inside that child. A single
 * violation empties the result for the whole path. ringColumn and ringCentre take one pair, turn
 * the inner ring the outer's way and start it opposite the outer's first point, so equal fractions
 * of both face each other.
 */
#include "engine/stitch/satin/ring_column.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"
#include "engine/stitch/satin/arc_line.h"
#include "engine/stitch/satin/rungs_to_stitches.h"
#include "engine/stitch/satin/satin_params.h"

namespace engine::stitch::satin {

namespace {

constexpr double kFlattenMm = 0.05;
constexpr double kSignificantMm2 = 4;
constexpr double kSignificantShare = 0.01;
constexpr double kMinPerimeterShare = 0.25;

// Parent and children are indices into the node list, with -1 for an outermost ring.
struct Node {
  Ring ring;
  double area;
  int parent = -1;
  std::vector<int> children;
};

// Finds the pair below node i (and below its inner ring); false on any violation.
bool collect(const std::vector<Node>& nodes, int i, std::vector<RingPair>& out) {
  const Node& n = nodes[static_cast<std::size_t>(i)];
  std::vector<int> significant;
  for (int c : n.children) {
    // The threshold is 1 % of the outer area up to 4 mm2: a 100 mm2 ring ignores holes up to 1
    // mm2, and from 400 mm2 on the limit stays at 4.
    if (nodes[static_cast<std::size_t>(c)].area > std::min(kSignificantMm2, kSignificantShare * n.area))
      significant.push_back(c);
  }
  // A solid shape has no such hole and a figure eight has two; neither can be sewn as one ring.
  if (significant.size() != 1) return false;
  const Node& inner = nodes[static_cast<std::size_t>(significant[0])];
  if (geometry::polylineLength(inner.ring, true) < kMinPerimeterShare * geometry::polylineLength(n.ring, true))
    return false;
  // A tiny hole may be ignored only while it is empty, or the shapes inside it would be dropped
  // silently.
  for (int c : n.children) {
    if (c != significant[0] && !nodes[static_cast<std::size_t>(c)].children.empty()) return false;
  }
  out.push_back({n.ring, inner.ring});
  // Rings inside the hole are new outers, so four nested outlines give two pairs, the outer pair
  // first. On failure the list stays partly filled, and the caller discards it.
  for (int c : inner.children) {
    if (!collect(nodes, c, out)) return false;
  }
  return true;
}

}  // namespace

std::vector<RingPair> ringPairs(const model::Path& path) {
  std::vector<Node> nodes;
  for (const model::Subpath& sub : path.subpaths) {
    if (!sub.closed) return {};
    Ring ring = geometry::flattenSubpath(sub, kFlattenMm);
    if (ring.size() < 3) return {};
    // The absolute area makes nesting independent of the drawing direction.
    const double area = std::abs(geometry::signedArea(ring));
    nodes.push_back({std::move(ring), area, -1, {}});
  }
  if (nodes.size() < 2) return {};
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    double best = INFINITY;
    for (std::size_t j = 0; j < nodes.size(); ++j) {
      // The parent is the smallest larger ring around this one's first point: with nested areas
      // 100, 50 and 10, the last gets 50. Requiring a strictly larger area rules out cycles, also
      // between identical rings.
      if (i == j || nodes[j].area >= best || nodes[j].area <= nodes[i].area) continue;
      if (geometry::pointInRing(nodes[i].ring.front(), nodes[j].ring)) {
        best = nodes[j].area;
        nodes[i].parent = static_cast<int>(j);
      }
    }
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].parent >= 0) nodes[static_cast<std::size_t>(nodes[i].parent)].children.push_back(static_cast<int>(i));
  }
  std::vector<RingPair> out;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].parent >= 0) continue;
    if (!collect(nodes, static_cast<int>(i), out)) return {};
  }
  return out;
}

RingColumn ringColumn(const RingPair& pair, double spacing, const RingColumnOptions& o) {
  RingColumn col;
  Ring inner = pair.inner;
  // With opposite directions, equal fractions would run apart and the rungs would cross the hole.
  if ((geometry::signedArea(inner) > 0) != (geometry::signedArea(pair.outer) > 0))
    std::reverse(inner.begin(), inner.end());
  const ArcLine outer(pair.outer, true);
  ArcLine in(inner, true);
  if (!(outer.length() > 0) || !(in.length() > 0)) return col;
  const double start = in.project(pair.outer.front());
  const double mean = (outer.length() + in.length()) / 2;
  // Spacing holds on the mean length: rings of 60 and 40 mm at 0.4 mm give 125 rungs, made 126, so
  // the outer side is sewn a little wider than 0.4 and the inner one closer.
  int n = std::max(4, static_cast<int>(num::jsRound(mean / std::max(kMinSpacingMm, spacing))));
  // An even count, so that the needles alternate rings across the seam too.
  n += n % 2;
  std::vector<Rung> rungs;
  col.minWidthMm = INFINITY;
  // Stops before t = 1, which would repeat the first rung; the closed option passed below stands
  // for the seam.
  for (int k = 0; k < n; ++k) {
    const double t = static_cast<double>(k) / n;
    Rung r = rungBetween(outer.pointAt(t * outer.length()), in.pointAt(start + t * in.length()));
    r.widthMm = std::min(r.widthMm,
                         2 * std::min(distanceToPolyline(r.c, pair.outer, true), distanceToPolyline(r.c, inner, true)));
    // Pulled in before the widths are measured, so for underlay they are those of the shortened
    // rungs.
    if (o.underlay) r = insetRung(r, kUnderlayInsetMm);
    // The column is as wide as its rungs are long, however much of them is usable.
    col.maxWidthMm = std::max(col.maxWidthMm, geometry::distance(r.a, r.b));
    col.minWidthMm = std::min(col.minWidthMm, geometry::distance(r.a, r.b));
    rungs.push_back(r);
  }
  if (!std::isfinite(col.minWidthMm)) col.minWidthMm = 0;
  if (o.context) {
    col.run = columnStitcher(rungs, *o.context, {.closed = true, .underlay = o.underlay});
    return col;
  }
  // Staggering and the narrow-part tripling apply to the top layer only.
  col.run = rungsToStitches(rungs, {.closed = true,
                                    .underlay = o.underlay,
                                    .stagger = !o.underlay,
                                    .staggerKeepHalfMm = kMinZigzagWidthMm / 2,
                                    .tripleNarrow = !o.underlay});
  return col;
}

geometry::Line ringCentre(const RingPair& pair) {
  Ring inner = pair.inner;
  if ((geometry::signedArea(inner) > 0) != (geometry::signedArea(pair.outer) > 0))
    std::reverse(inner.begin(), inner.end());
  const ArcLine outer(pair.outer, true), in(inner, true);
  const double start = in.project(pair.outer.front());
  const int n = std::max(8, static_cast<int>(num::jsRound(outer.length() / 2)));
  geometry::Line out;
  // Unlike the rung loop this includes t = 1, so the line comes back to its start: a 60 mm outer
  // ring gives 30 intervals and 31 points.
  for (int k = 0; k <= n; ++k) {
    const double t = static_cast<double>(k) / n;
    out.push_back(geometry::lerp(outer.pointAt(t * outer.length()), in.pointAt(start + t * in.length()), 0.5));
  }
  return out;
}

}  // namespace engine::stitch::satin
