/*
 * Turns the open lines of a path into two matched rails and sews back and forth between them.
 * openRails picks the rails, turns them the same way and reduces the remaining lines to pairs of
 * arc-length fractions. railColumn and railCentre then walk a fraction t along rail a and find its
 * partner on rail b through mapT, so both rely on the hints being sorted by ta. No state is kept
 * between calls.
 */
#include "engine/stitch/satin/rail_column.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/stitch/satin/arc_line.h"
#include "engine/stitch/satin/rungs_to_stitches.h"
#include "engine/stitch/satin/satin_params.h"

namespace engine::stitch::satin {

namespace {

constexpr double kFlattenMm = 0.05;
constexpr double kMinRailMm = 1;
constexpr double kMinRailShare = 0.25;
constexpr double kMaxGapShare = 0.8;
// Each step gains at least 0.0001 of t, so the walk ends after about 10,000 steps and this limit
// is only a backstop.
constexpr int kMaxSteps = 20000;

// The map from a fraction on rail a to one on rail b through the hints.
double mapT(const std::vector<RungHint>& hints, double t) {
  // The map runs from (0, 0) to (1, 1) with the hints as knots between. With one hint (0.5, 0.4),
  // t = 0.25 gives 0.2 and t = 0.75 gives 0.4 + 0.6 x 0.25 / 0.5 = 0.7.
  double ta0 = 0, tb0 = 0;
  for (const RungHint& h : hints) {
    if (t <= h.ta) {
      const double span = h.ta - ta0;
      // The span is zero only for a hint at ta = 0 asked at t = 0, where the division would fail.
      return span > 0 ? tb0 + (h.tb - tb0) * (t - ta0) / span : h.tb;
    }
    ta0 = h.ta;
    tb0 = h.tb;
  }
  const double span = 1 - ta0;
  return span > 0 ? tb0 + (1 - tb0) * (t - ta0) / span : 1;
}

// The slope of the map at t.
double mapSlope(const std::vector<RungHint>& hints, double t) {
  const double e = 1e-6;
  // Clamping makes the difference one-sided at both ends; right at a hint it blends the slopes
  // before and after.
  const double lo = std::max(0.0, t - e), hi = std::min(1.0, t + e);
  return hi > lo ? (mapT(hints, hi) - mapT(hints, lo)) / (hi - lo) : 1;
}

}  // namespace

std::optional<RailPair> openRails(const model::Path& path) {
  struct Rail {
    Line points;
    double length;
  };
  std::vector<Rail> rails;
  for (const model::Subpath& sub : path.subpaths) {
    if (sub.closed) continue;
    Line pts = geometry::flattenSubpath(sub, kFlattenMm);
    if (pts.size() < 2) continue;
    const double len = geometry::polylineLength(pts, false);
    if (len < kMinRailMm) continue;
    rails.push_back({std::move(pts), len});
  }
  if (rails.size() < 2) return std::nullopt;
  std::vector<std::size_t> order(rails.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable, so of two equally long lines the earlier in the path becomes rail a.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return rails[x].length > rails[y].length; });
  RailPair pair{rails[order[0]].points, rails[order[1]].points, {}};
  if (rails[order[1]].length < kMinRailShare * rails[order[0]].length) return std::nullopt;
  const double same =
      geometry::distance(pair.a.front(), pair.b.front()) + geometry::distance(pair.a.back(), pair.b.back());
  const double crossed =
      geometry::distance(pair.a.front(), pair.b.back()) + geometry::distance(pair.a.back(), pair.b.front());
  // Only rail b is turned, and before the arc lines are built, since hint fractions on b must be
  // measured in its final direction.
  if (crossed < same) std::reverse(pair.b.begin(), pair.b.end());

  const ArcLine a(pair.a, false), b(pair.b, false);
  for (std::size_t k = 2; k < order.size(); ++k) {
    const Line& hint = rails[order[k]].points;
    const Point e0 = hint.front(), e1 = hint.back();
    // A hint may be drawn from either rail, so both ends are projected onto both rails and the
    // assignment with the smaller total miss wins.
    const double a0 = a.project(e0), b1 = b.project(e1), a1 = a.project(e1), b0 = b.project(e0);
    const double forward = geometry::distance(e0, a.pointAt(a0)) + geometry::distance(e1, b.pointAt(b1));
    const double backward = geometry::distance(e1, a.pointAt(a1)) + geometry::distance(e0, b.pointAt(b0));
    const double sa = forward <= backward ? a0 : a1, sb = forward <= backward ? b1 : b0;
    const double sum = std::min(forward, backward);
    // The allowed miss grows with the rung: where the rails lie 6 mm apart, the two ends together
    // may miss by 3 mm, and never by less than 1 mm.
    if (sum <= std::max(1.0, geometry::distance(a.pointAt(sa), b.pointAt(sb)) / 2)) {
      pair.hints.push_back({a.length() > 0 ? sa / a.length() : 0, b.length() > 0 ? sb / b.length() : 0});
    }
  }
  // mapT stops at the first hint not below t, which needs them rising in ta.
  std::stable_sort(pair.hints.begin(), pair.hints.end(),
                   [](const RungHint& x, const RungHint& y) { return x.ta < y.ta; });

  // The mean gap is sampled at nine even places from t = 0 to 1, through the hints, so twisted
  // rungs count at their real length.
  double gap = 0;
  for (int i = 0; i < 9; ++i) {
    const double t = i / 8.0;
    gap += geometry::distance(a.pointAt(t * a.length()), b.pointAt(mapT(pair.hints, t) * b.length()));
  }
  gap /= 9;
  // For rails of 10 and 8 mm the limit is 0.8 x 8 = 6.4 mm, below the general 12.
  if (gap > kMaxRailGapMm || gap > kMaxGapShare * std::min(a.length(), b.length())) return std::nullopt;
  return pair;
}

Line railOutline(const RailPair& pair) {
  Line out = pair.a;
  out.insert(out.end(), pair.b.rbegin(), pair.b.rend());
  return out;
}

RailColumn railColumn(const RailPair& pair, const RailColumnOptions& o) {
  RailColumn col;
  const ArcLine a(pair.a, false), b(pair.b, false);
  // One rail without length is still sewn, as a fan from a single point; only two such rails give
  // an empty column.
  if (!(a.length() > 0) && !(b.length() > 0)) return col;
  const double spacing = std::max(kMinSpacingMm, o.spacing);
  std::vector<Rung> rungs;
  double t = 0;
  for (int step = 0; step <= kMaxSteps; ++step) {
    const double tb = mapT(pair.hints, t);
    rungs.push_back(rungBetween(a.pointAt(t * a.length()), b.pointAt(tb * b.length())));
    // Tested after the push, so the rung at the very end is included.
    if (t >= 1) break;
    // Rail b moves by its length times the slope per unit of t. Without hints, rails of 10 and 20
    // mm at 0.4 mm spacing give steps of 0.02: b moves 0.4 mm and a 0.2 mm.
    const double advance = std::max(a.length(), b.length() * mapSlope(pair.hints, t));
    t = std::min(1.0, t + std::max(0.0001, advance > 0 ? spacing / advance : 1));
  }
  col.minWidthMm = INFINITY;
  for (Rung& r : rungs) {
    // The rails, not the open ends, bound the usable width.
    r.widthMm = std::min(r.widthMm,
                         2 * std::min(distanceToPolyline(r.c, pair.a, false), distanceToPolyline(r.c, pair.b, false)));
    // The column is as wide as its rungs are long, however much of them is usable.
    col.maxWidthMm = std::max(col.maxWidthMm, geometry::distance(r.a, r.b));
    col.minWidthMm = std::min(col.minWidthMm, geometry::distance(r.a, r.b));
    // Pulled in only after measuring, so the column's widths describe the full rungs with underlay
    // too.
    if (o.underlay) r = insetRung(r, kUnderlayInsetMm);
  }
  if (!std::isfinite(col.minWidthMm)) col.minWidthMm = 0;
  if (o.buildRungs && o.context) {
    col.run = columnStitcher(rungs, *o.context, {.underlay = o.underlay});
    return col;
  }
  if (o.buildRungs) {
    col.run = rungsToStitches(rungs, {.underlay = o.underlay, .tripleNarrow = !o.underlay});
    return col;
  }
  // One needle per rung: three rungs give a, b, a, so an odd count ends on rail a.
  for (std::size_t i = 0; i < rungs.size(); ++i) col.run.push_back(i % 2 == 0 ? rungs[i].a : rungs[i].b);
  // The last needle onto the end of its rail.
  if (!col.run.empty()) col.run.back() = rungs.size() % 2 == 1 ? pair.a.back() : pair.b.back();
  return col;
}

Line railCentre(const RailPair& pair, double step) {
  const ArcLine a(pair.a, false), b(pair.b, false);
  const double longer = std::max(a.length(), b.length());
  // This counts intervals, so there is one point more: a 10 mm rail at step 2 gives 5 intervals
  // and 6 points.
  const int n = std::max(2, static_cast<int>(num::jsRound(longer / std::max(0.5, step))));
  Line out;
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double tb = mapT(pair.hints, t);
    out.push_back(geometry::lerp(a.pointAt(t * a.length()), b.pointAt(tb * b.length()), 0.5));
  }
  return out;
}

}  // namespace engine::stitch::satin
