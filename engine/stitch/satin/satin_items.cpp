/*
 * Turns one satin object into plan items: runs to sew and, for foam, a stop between outline and
 * cover. satinItems reads the parameters, gathers the planned needle positions into a context and
 * generates the runs. With a plan in hand, a contour satin may then be regenerated from other
 * starting points to save trims, while other styles without underlay may get a travel inside the
 * shape put before their first stitch. Foam takes its own path and skips both steps. A locked
 * start drops the plan, so neither step applies.
 */
#include "engine/stitch/satin/satin_items.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/cubic.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/ring.h"
#include "engine/stitch/routing/in_shape_routers.h"
#include "engine/stitch/satin/generate_satin.h"
#include "engine/stitch/satin/satin_free_ends.h"

namespace engine::stitch::satin {

namespace {

using compile::Items;
using compile::PlanItem;

constexpr double kPi = 3.14159265358979323846;
constexpr double kFoamOutlineMm = 2.5;
constexpr double kFoamOutlineToleranceMm = 0.1;
constexpr double kLeadInStepMm = 2.5;
// 65 samples step the curve parameter by 1/64, both ends included.
constexpr int kCurveSamples = 65;
constexpr double kAnchorSnap = 0.02;
constexpr double kConcaveTurnDeg = 30;
constexpr double kConcaveReachMm = 1;

// Counts the joins, before and after the runs, that are longer than the trim distance: 0, 1 or 2.
// Empty runs also score 0, so a caller comparing scores has to rule them out itself.
int score(const std::vector<Line>& runs, const SatinContext& c) {
  if (runs.empty()) return 0;
  int s = 0;
  if (c.startNear && geometry::distance(*c.startNear, runs.front().front()) > c.trimMm) ++s;
  if (c.endNear && geometry::distance(runs.back().back(), *c.endNear) > c.trimMm) ++s;
  return s;
}

// Only the first sub-path is turned. Each anchor carries its handles along, so the closed shape
// stays the same and just begins elsewhere.
model::Path rotatedTo(const model::Path& path, std::size_t anchor) {
  model::Path out = path;
  auto& a = out.subpaths[0].anchors;
  std::rotate(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(anchor), a.end());
  return out;
}

// The closed path split at its curve point nearest `target` and rotated to
// start there: a parameter within 0.02 of an anchor snaps to it.
model::Path splitNearest(const model::Path& path, Point target) {
  const auto& anchors = path.subpaths[0].anchors;
  const std::size_t n = anchors.size();
  double best = INFINITY, bestT = 0;
  std::size_t bestSeg = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const geometry::Cubic c = geometry::segmentCubic(anchors[k], anchors[(k + 1) % n]);
    for (int i = 0; i < kCurveSamples; ++i) {
      const double t = static_cast<double>(i) / (kCurveSamples - 1);
      const double d = geometry::distanceSquared(c.at(t), target);
      if (d < best) {
        best = d;
        bestT = t;
        bestSeg = k;
      }
    }
  }
  // With steps of 1/64 the snap catches the samples at 0 and 0.0156, and below those at 0.984 and
  // 1. This avoids a tiny sliver segment beside an existing anchor.
  if (bestT < kAnchorSnap) return rotatedTo(path, bestSeg);
  if (bestT > 1 - kAnchorSnap) return rotatedTo(path, (bestSeg + 1) % n);
  model::Path out = path;
  auto& a = out.subpaths[0].anchors;
  model::Anchor& from = a[bestSeg];
  model::Anchor& to = a[(bestSeg + 1) % n];
  // Has to be read before the handles change below. A straight segment gets a plain middle anchor;
  // a curve takes the handles of its two halves, which together trace the same curve.
  const bool straight = geometry::segmentIsStraight(from, to);
  const auto [left, right] = geometry::segmentCubic(from, to).split(bestT);
  model::Anchor mid{left.p3, std::nullopt, std::nullopt, !straight};
  if (!straight) {
    from.hOut = left.p1;
    to.hIn = right.p2;
    mid.hIn = left.p2;
    mid.hOut = right.p1;
  }
  // Inserting comes last because it can invalidate the references from and to. For the closing
  // segment the new anchor lands at the end of the list, and the rotation then brings it to the
  // front.
  a.insert(a.begin() + static_cast<std::ptrdiff_t>(bestSeg + 1), mid);
  return rotatedTo(out, bestSeg + 1);
}

// Turns a single-sub-path contour satin towards the planned start: the
// reversed path for open lines; for closed ones the path started at the
// three anchors nearest the needle and the next start, then at the curve
// points nearest to them. The first candidate that scores lower wins.
std::vector<Line> searchStart(const model::DesignObject& o, const SatinParams& p, const FreeEndTest& freeEnd,
                              const SatinContext& c, std::vector<Line> runs) {
  int current = score(runs, c);
  if (current == 0 || p.centreLinePath) return runs;
  // The candidates below alter only the first sub-path, so a shape with holes or several strokes
  // keeps its runs.
  if (o.path.subpaths.size() != 1 || satinStyleOf(o.path, p) != "contour") return runs;
  const model::Subpath& sub = o.path.subpaths[0];
  if (sub.closed && startsAtConcaveCorner(sub)) return runs;
  std::vector<model::Path> candidates;
  if (!sub.closed) {
    model::Path reversed = o.path;
    auto& a = reversed.subpaths[0].anchors;
    std::reverse(a.begin(), a.end());
    // Walking the line backwards makes each incoming handle the outgoing one; without the swap
    // curves would change shape.
    for (model::Anchor& x : a) std::swap(x.hIn, x.hOut);
    candidates.push_back(std::move(reversed));
  } else {
    std::vector<std::pair<double, std::size_t>> near;
    // Anchor 0 is skipped because the current runs already start there.
    for (std::size_t k = 1; k < sub.anchors.size(); ++k) {
      const Point q = sub.anchors[k].p;
      const double d =
          (c.startNear ? geometry::distance(*c.startNear, q) : 0) + (c.endNear ? geometry::distance(q, *c.endNear) : 0);
      near.push_back({d, k});
    }
    // The stable sort keeps path order between equally distant anchors, so the result is
    // repeatable.
    std::stable_sort(near.begin(), near.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t k = 0; k < near.size() && k < 3; ++k) candidates.push_back(rotatedTo(o.path, near[k].second));
    if (c.endNear) candidates.push_back(splitNearest(o.path, *c.endNear));
    if (c.startNear) candidates.push_back(splitNearest(o.path, *c.startNear));
  }
  for (const model::Path& candidate : candidates) {
    std::vector<Line> tried = generateSatin(candidate, p, freeEnd, c);
    const int s = score(tried, c);
    // An empty result would score 0 and win, hence the extra test. Strictly lower means a tie
    // keeps the earlier runs: from a score of 2, a candidate scoring 1 replaces them, and after
    // that only a 0 can.
    if (!tried.empty() && s < current) {
      runs = std::move(tried);
      current = s;
      if (current == 0) break;
    }
  }
  return runs;
}

// The point to enter the shape from near `from`: itself when inside, else
// the nearest boundary point within trimMm, moved inside.
std::optional<Point> entryPoint(const geometry::RegionIndex& shape, Point from, double trimMm) {
  if (shape.contains(from)) return from;
  Point nearest = from;
  double best = INFINITY;
  for (const geometry::Ring& ring : shape.rings()) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point a = ring[i], b = ring[(i + 1) % ring.size()];
      const Point q = geometry::lerp(a, b, geometry::projectOnSegment(from, a, b));
      const double d = geometry::distance(from, q);
      if (d < best) {
        best = d;
        nearest = q;
      }
    }
  }
  // Written as a negation so that an infinite distance, left when there are no boundary points, is
  // refused as well.
  if (!(best <= trimMm)) return std::nullopt;
  // The nearest point lies on the outline, so circles of growing radius are probed in 24
  // directions, 15 degrees apart. The smallest circle with a point inside decides, and on it the
  // point closest to the needle is taken.
  for (double r : {0.3, 0.5, 0.8, 1.2}) {
    std::optional<Point> pick;
    double pickDistance = INFINITY;
    for (int k = 0; k < 24; ++k) {
      const double a = 2 * kPi * k / 24;
      const Point q = nearest + Point{num::cos(a), num::sin(a)} * r;
      if (shape.contains(q) && geometry::distance(q, from) < pickDistance) {
        pickDistance = geometry::distance(q, from);
        pick = q;
      }
    }
    if (pick) return pick;
  }
  return std::nullopt;
}

// Travel inside the shape from near the needle to the satin's first point,
// in steps of at most 2.5 mm, without that first point.
Line leadIn(const model::Path& path, Point from, Point first, double trimMm) {
  const geometry::Rings rings = geometry::pathRings(path, 0.05);
  if (rings.empty()) return {};
  const auto index = geometry::cachedRegionIndex(rings);
  const auto entry = entryPoint(*index, from, trimMm);
  if (!entry) return {};
  // The in-shape router (straight, over the corners or along the centre
  // lines): the first satin point lies on the outline, where a centre-line
  // route alone often finds no node to attach to.
  InShapeRouter router(rings);
  const Route route = router.route(*entry, first);
  // An empty answer leaves the satin's own first stitch as the start, so failing here costs only
  // the lead-in.
  if (!route || route->size() < 2 || routeLength(*route) > kMaxLeadInMm) return {};
  Line out{route->front()};
  for (std::size_t i = 1; i < route->size(); ++i) {
    const Point a = (*route)[i - 1], b = (*route)[i];
    // A 6 mm leg gives ceil(6 / 2.5) = 3 steps of 2 mm. Counting from 1 avoids repeating the
    // corner that ended the previous leg.
    const int n = std::max(1, static_cast<int>(std::ceil(geometry::distance(a, b) / kLeadInStepMm)));
    for (int k = 1; k <= n; ++k) out.push_back(geometry::lerp(a, b, static_cast<double>(k) / n));
  }
  out.pop_back();
  return out;
}

// Sews every sub-path's outline, then the stop, then the cover. The parameters come by value, so
// dropping the underlay stays local. If the cover is empty, the outlines are returned without a
// stop.
Items foamItems(const compile::ModeInput& in, SatinParams p, const FreeEndTest& freeEnd, const SatinContext& c) {
  Items items;
  for (const model::Subpath& sub : in.object.path.subpaths) {
    Line outline = geometry::stitchSubpath(sub, kFoamOutlineMm, kFoamOutlineToleranceMm);
    if (outline.size() >= 2) items.push_back(PlanItem::run(compile::spreadTinySteps(outline)));
  }
  p.underlay = "none";
  const std::vector<Line> runs = generateSatin(in.object.path, p, freeEnd, c);
  if (runs.empty()) return items;
  items.push_back(PlanItem::stop("satin.foamStop", nlohmann::json::object(), in.object.id));
  for (const Line& run : runs) {
    if (run.size() >= 2) items.push_back(PlanItem::run(compile::spreadTinySteps(run)));
  }
  return items;
}

}  // namespace

bool startsAtConcaveCorner(const model::Subpath& sub) {
  const Line ring = geometry::flattenSubpath(sub, 0.1);
  if (ring.size() < 3) return false;
  const Point first = ring.front();
  Point before = ring.back(), after = ring[1];
  // If no point is 1 mm away, the last one visited stays, so a tiny ring still gets a turn
  // measured across its whole extent.
  for (std::size_t k = ring.size(); k-- > 1;) {
    before = ring[k];
    if (geometry::distance(before, first) >= kConcaveReachMm) break;
  }
  for (std::size_t k = 1; k < ring.size(); ++k) {
    after = ring[k];
    if (geometry::distance(after, first) >= kConcaveReachMm) break;
  }
  const Point d0 = first - before, d1 = after - first;
  // Heading along +x and then +y gives cross 1 and dot 0, a turn of +90 degrees. With a positive
  // area that is an ordinary outer corner and the answer is false; with a negative area the signs
  // differ and it is true.
  const double turn = num::atan2(geometry::cross(d0, d1), geometry::dot(d0, d1)) * 180 / kPi;
  const double orientation = geometry::signedArea(ring);
  return std::abs(turn) > kConcaveTurnDeg && turn * orientation < 0;
}

compile::CalcResult<Items> satinItems(const compile::ModeInput& in) {
  const model::DesignObject& o = in.object;
  const SatinParams p = readSatinParams(o.params, in.snap.maxSatinStitchMm);
  FreeEndTest freeEnd;
  if (in.freeEnds) {
    const SatinFreeEnds* ends = in.freeEnds;
    // The callback refers to the object by reference and to the ends by pointer, so it may be used
    // only while this call's input is alive.
    freeEnd = [ends, &o](Point q, double h) { return ends->isFreeEnd(q, h, o.id); };
  }
  SatinContext c;
  c.lockStart = o.startLocked;
  const bool planned = in.planned && !o.startLocked;
  if (planned) {
    c.startNear = in.planned->startNear;
    c.endNear = in.planned->endNear;
    c.trimMm = in.planned->trimMm.value_or(compile::kDefaultTrimMm);
  }
  if (p.foam) return foamItems(in, p, freeEnd, c);
  std::vector<Line> runs = generateSatin(o.path, p, freeEnd, c);
  if (planned) runs = searchStart(o, p, freeEnd, c, std::move(runs));
  // Contour satins are left out because searchStart handles their start. The lead-in is joined to
  // the first run, so it is sewn without a jump, and it ends before the first stitch so that point
  // is not doubled.
  if (planned && c.startNear && p.underlay == "none" && !runs.empty() && !p.centreLinePath &&
      satinStyleOf(o.path, p) != "contour" && geometry::distance(*c.startNear, runs.front().front()) > c.trimMm) {
    Line lead = leadIn(o.path, *c.startNear, runs.front().front(), c.trimMm);
    runs.front().insert(runs.front().begin(), lead.begin(), lead.end());
  }
  Items items;
  for (Line& run : runs) {
    // A run needs two points to make a stitch, so shorter ones are dropped.
    if (run.size() >= 2) items.push_back(PlanItem::run(std::move(run)));
  }
  return items;
}

}  // namespace engine::stitch::satin
