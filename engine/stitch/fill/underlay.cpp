/*
 * Builds the light stitching laid under a fill and links it to the cover sewn on top. The kind
 * named in the parameters selects centre lines, inset outlines, rows or a mix; planning then works
 * backwards from a target point, so that the last run ends near where the cover should begin. The
 * handover keeps a fixed order: lead-in, joining, cleaning, then a route into the cover. Cleaning
 * and that last link both work in a region made from the guard rings and travel corridors, and
 * without such a region the runs are passed on as they are.
 */
#include "engine/stitch/fill/underlay.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/affine.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/offset.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/skeleton.h"
#include "engine/stitch/fill/fill_angle.h"
#include "engine/stitch/fill/run_cleanup.h"
#include "engine/stitch/fill/travel.h"
#include "engine/stitch/fill/underlay_zigzag.h"
#include "engine/stitch/routing/ring_router.h"
#include "engine/stitch/routing/run_joining.h"

namespace engine::stitch::fill {

namespace {

using geometry::distance;

constexpr double kCentreWalkStitchMm = 3;
constexpr double kCentreWalkPxPerMm = 8;
constexpr double kEdgeRunStitchMm = 2.5;
constexpr double kChainToleranceMm = 0.6;
constexpr double kClosedRunEps = 1e-6;
constexpr double kBranchedPxPerMm = 4;
constexpr std::size_t kBranchedMinBranches = 3;
// The approach: how far the outline point may lie, the circles searched
// round it for an inside point, and the least gain that makes it worth it.
constexpr double kApproachReachMm = 30;
constexpr double kApproachRadiiMm[] = {0.3, 0.5, 0.8, 1.2};
constexpr int kApproachDirections = 24;
constexpr double kApproachMinGainMm = 1.5;
constexpr double kApproachMinStepMm = 0.5;
// Spike removal.
constexpr double kSpikeStitchMm = 2;
constexpr double kSpikeTurnCos = 0.25;
constexpr double kSpikeMinChordMm = 0.6;

bool isClosed(const Line& run) { return run.size() >= 3 && distance(run.front(), run.back()) <= kClosedRunEps; }

std::vector<Line> closedRingRuns(const Rings& rings, double stitchLen) {
  std::vector<Line> out;
  for (const auto& ring : rings) {
    Line run = geometry::resample(ring, stitchLen, true);
    if (run.size() >= 2) out.push_back(std::move(run));
  }
  return out;
}

std::vector<Line> centreWalkRuns(const Rings& rings, const std::vector<bool>& holes, const FillParams& p) {
  geometry::SkeletonOptions options;
  options.pxPerMm = kCentreWalkPxPerMm;
  std::vector<Line> out;
  for (const auto& branch : geometry::skeleton(rings, options)) {
    Line run = geometry::resample(branch.points, kCentreWalkStitchMm, branch.closed);
    if (run.size() >= 2) out.push_back(std::move(run));
  }
  // A shape whose skeleton yields no usable run gets its inset outline instead, at least 0.5 mm
  // in: a row spacing of 0.4 mm gives 0.8 mm, one of 0.2 mm gives 0.5 mm.
  if (!out.empty()) return out;
  return closedRingRuns(geometry::offsetRings(rings, holes, -std::max(2 * p.spacingMm, kUnderlayInsetMm)),
                        kCentreWalkStitchMm);
}

// Chaining comes first so that ordering reverses or rotates whole chains, not their pieces.
std::vector<Line> chainedTowards(const std::vector<Line>& runs, Point target) {
  return orderToEndNear(chainRuns(runs, kChainToleranceMm), target);
}

// The outline point nearest p, when one lies within `reach`.
std::optional<Point> nearestOutlinePoint(const Rings& rings, Point p, double reach) {
  std::optional<Point> best;
  double bestDistance = reach;
  for (const auto& ring : rings) {
    // k starts at the last point, so the closing edge is checked too. For an empty ring it wraps
    // round, but the loop ends before using it.
    for (std::size_t i = 0, k = ring.size() - 1; i < ring.size(); k = i++) {
      const Point a = ring[k], b = ring[i];
      const Point q = geometry::lerp(a, b, geometry::projectOnSegment(p, a, b));
      const double d = distance(p, q);
      if (d <= bestDistance) {
        bestDistance = d;
        best = q;
      }
    }
  }
  return best;
}

bool sewsRows(const std::string& kind) { return kind == "zigzag" || kind == "centerZigzag" || kind == "grid"; }

}  // namespace

Rings underlayInset(const Rings& rings, const std::vector<bool>& holes) {
  return geometry::offsetRings(rings, holes, -kUnderlayInsetMm);
}

std::vector<Line> underlayRows(const Rings& inset, double angleDeg, double stitchLen) {
  if (inset.empty()) return {};
  RowFillParams rp;
  rp.angleDeg = angleDeg;
  rp.spacingMm = kUnderlayRowSpacingMm;
  rp.stitchMm = stitchLen;
  return rowFill(inset, rp);
}

std::vector<Line> joinUnderlayRuns(const std::vector<Line>& runs, const Rings& rings, double stitchLen,
                                   const RouteFn& router) {
  JoinParams jp;
  jp.step = stitchLen;
  jp.maxLen = kUnderlayTravelMm;
  jp.router = router;
  // The runs arrive already arranged to end near the target; reordering them here would lose that.
  jp.keepOrder = true;
  return joinRunsInside(runs, rings, jp);
}

RouteFn safeRoutes(std::shared_ptr<RingRouter> router) {
  // The returned function shares ownership of the router, which therefore lives as long as the
  // function does.
  return [router = std::move(router)](Point a, Point b) -> Route {
    const auto from = router->project(a), to = router->project(b);
    if (!from || !to) return std::nullopt;
    Route r = router->connect(*from, *to);
    if (!r) return std::nullopt;
    // The router links the projected points, so the caller's own ends are put back when projection
    // moved them. The exact comparison avoids a doubled point when it did not.
    if (!(*from == a)) r->insert(r->begin(), a);
    if (!(*to == b)) r->push_back(b);
    return r;
  };
}

std::vector<Line> fillUnderlayRuns(const Rings& rings, const std::vector<bool>& holes, const FillParams& p) {
  const std::string& kind = p.underlay;
  const double across = effectiveFillAngle(p) + 90;
  if (kind == "centerWalk") return centreWalkRuns(rings, holes, p);
  if (kind == "edgeRun") return closedRingRuns(underlayInset(rings, holes), kEdgeRunStitchMm);
  if (kind == "zigzag") return underlayRows(underlayInset(rings, holes), across, p.maxStitchLenMm);
  if (kind == "grid") {
    const Rings inset = underlayInset(rings, holes);
    // across already includes the 90 degrees, so the first rows follow the fill: for a 45 degree
    // fill they run at 45 and the second set at 135.
    std::vector<Line> out = underlayRows(inset, across - 90, p.maxStitchLenMm);
    for (Line& r : underlayRows(inset, across, p.maxStitchLenMm)) out.push_back(std::move(r));
    return out;
  }
  if (kind == "centerZigzag") {
    std::vector<Line> out = centreWalkRuns(rings, holes, p);
    for (Line& r : underlayRows(underlayInset(rings, holes), across, p.maxStitchLenMm)) out.push_back(std::move(r));
    return out;
  }
  return {};
}

// Picks the run sewn last first, then works back from the start of the run just placed. With
// target 0 and runs 1 to 4 and 6 to 9 on a line, it takes 4 to 1, then 9 to 6; the final reversal
// sews 9 to 6, then 4 to 1. Empty runs are dropped.
std::vector<Line> orderToEndNear(std::vector<Line> runs, Point target) {
  std::vector<Line> backwards;
  std::vector<char> used(runs.size(), 0);
  for (std::size_t placed = 0; placed < runs.size(); ++placed) {
    std::size_t best = runs.size(), bestVertex = 0;
    bool bestAtStart = false;
    double bestDistance = INFINITY;
    for (std::size_t k = 0; k < runs.size(); ++k) {
      if (used[k] || runs[k].empty()) continue;
      const Line& r = runs[k];
      if (isClosed(r)) {
        for (std::size_t v = 0; v < r.size(); ++v) {
          const double d = distance(r[v], target);
          if (d < bestDistance) {
            bestDistance = d;
            best = k;
            bestVertex = v;
          }
        }
      } else {
        // The run's own end is tried first and the comparison is strict, so a tie keeps its
        // direction.
        for (const bool atStart : {false, true}) {
          const double d = distance(atStart ? r.front() : r.back(), target);
          if (d < bestDistance) {
            bestDistance = d;
            best = k;
            bestAtStart = atStart;
          }
        }
      }
    }
    if (best == runs.size()) break;
    used[best] = 1;
    Line r = std::move(runs[best]);
    if (isClosed(r)) {
      // Start and end at the chosen vertex.
      Line rotated(r.begin() + static_cast<std::ptrdiff_t>(bestVertex), r.end() - 1);
      // The closing point was left out above because it repeats the first. A B C D A with C chosen
      // becomes C D, then A B C.
      rotated.insert(rotated.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(bestVertex) + 1);
      r = std::move(rotated);
    } else if (bestAtStart) {
      std::reverse(r.begin(), r.end());
    }
    target = r.front();
    backwards.push_back(std::move(r));
  }
  std::reverse(backwards.begin(), backwards.end());
  return backwards;
}

std::vector<Line> planFillUnderlay(const Rings& rings, const std::vector<bool>& holes, const FillParams& p,
                                   Point target, const RouteFn& router) {
  const std::string& kind = p.underlay;
  const double L = p.maxStitchLenMm;
  if (kind == "zigzag") return routeZigzagUnderlay(rings, holes, p, target, router);
  if (kind == "grid") {
    // Planned back to front: the zigzag is sewn last and ends at the target, so it is routed
    // first, and the rows beneath it are then ordered to end where it starts.
    const std::vector<Line> zigzag = routeZigzagUnderlay(rings, holes, p, target, router);
    const Point rowsEnd = zigzag.empty() ? target : zigzag.front().front();
    std::vector<Line> out = joinUnderlayRuns(
        orderToEndNear(underlayRows(underlayInset(rings, holes), effectiveFillAngle(p), L), rowsEnd), rings, L, router);
    out.insert(out.end(), zigzag.begin(), zigzag.end());
    return out;
  }
  if (kind == "centerZigzag") {
    // The centre lines are sewn after the zigzag here, the reverse of fillUnderlayRuns, so they
    // are ordered first and their start becomes the zigzag's target.
    const std::vector<Line> centre = chainedTowards(centreWalkRuns(rings, holes, p), target);
    std::vector<Line> out =
        routeZigzagUnderlay(rings, holes, p, centre.empty() ? target : centre.front().front(), router);
    out.insert(out.end(), centre.begin(), centre.end());
    return out;
  }
  return chainedTowards(fillUnderlayRuns(rings, holes, p), target);
}

std::vector<Line> approachUnderlay(Point startNear, std::vector<Line> runs, const Rings& rings, const RouteFn& router,
                                   double stitchLen) {
  if (runs.empty() || runs.front().empty()) return runs;
  const auto edge = nearestOutlinePoint(rings, startNear, kApproachReachMm);
  if (!edge) return runs;
  std::optional<Point> from;
  if (geometry::pointInRings(startNear, rings)) {
    from = startNear;
  } else {
    // The smallest circle with an inside point wins, which keeps the lead-in close to the outline.
    // Among its 24 directions, 15 degrees apart, the one nearest startNear is used.
    for (const double radius : kApproachRadiiMm) {
      double best = INFINITY;
      for (int k = 0; k < kApproachDirections; ++k) {
        const double a = 2 * geometry::kPi * k / kApproachDirections;
        const Point q{edge->x + radius * num::cos(a), edge->y + radius * num::sin(a)};
        if (!geometry::pointInRings(q, rings)) continue;
        const double d = distance(q, startNear);
        if (d < best) {
          best = d;
          from = q;
        }
      }
      if (from) break;
    }
  }
  const Point first = runs.front().front();
  // If the underlay begins 10 mm from startNear, a point 0.3 mm away passes, being under 8.5. If
  // it begins 1.6 mm away, the limit is 0.1 and the runs stay unchanged.
  if (!from || distance(*from, startNear) > distance(first, startNear) - kApproachMinGainMm) return runs;
  const Route route = router(*from, first);
  if (!route || routeLength(*route) > kUnderlayTravelMm) return runs;
  Line lead = divideRoute(*route, std::max(kApproachMinStepMm, stitchLen));
  // Skips the run's first point because the route already leads to it.
  lead.insert(lead.end(), runs.front().begin() + 1, runs.front().end());
  runs.front() = std::move(lead);
  return runs;
}

Line removeSpikes(const Line& run, double stitchLen, const geometry::RegionIndex& index) {
  Line pts = run;
  // A removal brings new neighbours together and may expose another spike, so passes repeat until
  // one changes nothing. Each removal shortens the line, so this ends; the first and last points
  // stay.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
      const Point a = pts[i - 1], q = pts[i], b = pts[i + 1];
      const Point u = q - a, v = b - q;
      const double lu = geometry::length(u), lv = geometry::length(v);
      // Zero-length stitches have no direction and would divide by zero in the turn test.
      if (!(lu < kSpikeStitchMm && lv < kSpikeStitchMm) || lu == 0 || lv == 0) continue;
      if (geometry::dot(u, v) / (lu * lv) >= kSpikeTurnCos) continue;
      const double chord = distance(a, b);
      if (chord > stitchLen || !insideSegment(a, b, index)) continue;
      // For a (0, 0), q (1.5, 0) and b (0.2, 0) the line reverses and the chord is 0.2 mm.
      // Dropping q alone would leave that tiny stitch, so b goes too unless it is the last point.
      const bool dropNext = chord < kSpikeMinChordMm && i + 2 < pts.size();
      pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i),
                pts.begin() + static_cast<std::ptrdiff_t>(i + (dropNext ? 2 : 1)));
      changed = true;
    }
  }
  return pts;
}

bool branchedUnderlay(const Rings& rings, const FillParams& p) {
  if (!sewsRows(p.underlay)) return false;
  geometry::SkeletonOptions options;
  options.pxPerMm = kBranchedPxPerMm;
  return geometry::skeleton(rings, options).size() >= kBranchedMinBranches;
}

std::vector<Line> underlayIntoCover(std::vector<Line> underlay, std::vector<Line> cover, const FillParams& p,
                                    const UnderlayJoin& at, const RouteFn& router,
                                    const std::function<void(const std::vector<Line>&)>& captured) {
  const double L = p.maxStitchLenMm;
  if (at.startNear) underlay = approachUnderlay(*at.startNear, std::move(underlay), at.rings, router, L);
  // Joining follows the lead-in and precedes cleaning, so the travel added by both steps is
  // cleaned along with the runs. captured then sees the underlay before the cover is attached.
  underlay = joinUnderlayRuns(underlay, at.rings, L, router);
  underlay = cleanUnderlay(underlay, at.rings, at.guard, p, at.corridors, at.branched);
  if (captured) captured(underlay);
  std::vector<Rings> sets{at.guard};
  sets.insert(sets.end(), at.corridors.begin(), at.corridors.end());
  auto safe = ringRouterFor(sets);
  if (!safe) {
    // With no region to route in, the cover simply follows the underlay with no travel between
    // them.
    underlay.insert(underlay.end(), cover.begin(), cover.end());
    return underlay;
  }
  return joinThroughRouter(underlay, cover, **safe, L);
}

std::vector<Line> cleanUnderlay(const std::vector<Line>& runs, const Rings& rings, const Rings& guardRings,
                                const FillParams& p, const std::vector<Rings>& corridors,
                                std::optional<bool> branched) {
  const double L = p.maxStitchLenMm;
  std::vector<Rings> sets{guardRings};
  sets.insert(sets.end(), corridors.begin(), corridors.end());
  auto safeRegion = ringRouterFor(sets);
  if (!safeRegion) return runs;
  RingRouter& safe = **safeRegion;
  // A value from the caller saves building the skeleton again.
  if (!branched) branched = branchedUnderlay(rings, p);
  const geometry::RegionIndex index(rings);
  const auto inside = [&](Point a, Point b) { return insideSegment(a, b, index); };
  std::vector<Line> tidy;
  for (const Line& run : runs) {
    Line r = dropTinyStitches(run, tinyStitchLength(L), L, inside);
    if (*branched) r = removeSpikes(r, L, index);
    if (r.size() >= 2) tidy.push_back(std::move(r));
  }
  tidy = safe.keep(tidy, L);
  const SafeSegment safeSegment = [&](Point a, Point b) { return safe.safeSegment(a, b); };
  // One separator serves all runs in sewing order, so each is compared with the stitches of those
  // before it, rows as well as travel.
  TravelSeparator separator(safeSegment, L);
  for (Line& r : tidy) {
    // Limited to kinds that sew rows; on a curved centre or edge line, straightening could cut
    // corners by up to 0.3 mm.
    if (sewsRows(p.underlay)) r = straightenRun(r, L, safeSegment);
    r = separator.spread(r);
  }
  // Straightening and spreading have changed the stitches since the first pass, so the region is
  // applied once more.
  return safe.keep(tidy, L);
}

}  // namespace engine::stitch::fill
