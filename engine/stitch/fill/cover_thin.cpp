/*
 * Cuts the grown areas of later covers out of a fill, sews what is left component by component,
 * largest first, and links the components by travel that runs under those covers. coverThinFill
 * works out the areas and fills the components without underlay; splice then hangs a component
 * into the runs gathered so far, as a detour from one of their points and back. The underlay is
 * planned last, because it is led to the first point of the finished cover, yet it is sewn first.
 */
#include "engine/stitch/fill/cover_thin.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/buffer.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region.h"
#include "engine/geometry/ring.h"
#include "engine/stitch/fill/corridor_router.h"
#include "engine/stitch/fill/hidden_travel.h"
#include "engine/stitch/fill/travel.h"
#include "engine/stitch/fill/underlay.h"

namespace engine::stitch::fill {

namespace {

using geometry::Line;
using geometry::Point;
using geometry::Region;
using geometry::Rings;

constexpr double kMinMarginMm = 0.75;
constexpr double kMarginSpacings = 1.5;
constexpr double kMinThinArea = 1;
constexpr double kFlattenMm = 0.1;
constexpr double kMinThickness = 0.85;
constexpr double kSmallPerimeterMm = 1;
constexpr std::size_t kCandidatesPerRun = 80;
constexpr std::size_t kTriedCandidates = 8;
constexpr double kMinStitchMm = 0.4;
constexpr double kDefaultStitchMm = 4;

// The cover's area grown by d: the area and the strokes of its rings.
Result<Region> grown(const Rings& rings, double d) {
  std::vector<Line> strokes;
  for (const auto& r : rings) {
    Line l = r;
    l.push_back(r.front());
    strokes.push_back(std::move(l));
  }
  auto band = geometry::bufferShapes({}, strokes, d, true);
  if (!band) return band.error();
  // The band reaches to both sides of a ring. The union absorbs the half that lies in the area; at
  // a hole the other half narrows the hole by d.
  return geometry::regionUnion(geometry::regionFromRings(rings), *band);
}

model::Path pathOf(const geometry::RegionPolygon& poly) {
  model::Path path;
  const auto add = [&](const geometry::Ring& ring) {
    model::Subpath s;
    s.closed = true;
    for (const Point& p : ring) s.anchors.push_back({p, std::nullopt, std::nullopt, false});
    path.subpaths.push_back(std::move(s));
  };
  add(poly.outline);
  for (const auto& h : poly.holes) add(h);
  return path;
}

double areaOf(const geometry::RegionPolygon& poly) {
  double a = std::abs(geometry::signedArea(poly.outline));
  for (const auto& h : poly.holes) a -= std::abs(geometry::signedArea(h));
  return a;
}

double perimeterOf(const geometry::RegionPolygon& poly) {
  double p = geometry::polylineLength(poly.outline, true);
  for (const auto& h : poly.holes) p += geometry::polylineLength(h, true);
  return p;
}

// Joins the part into the runs through the corridors: from a point of a
// run to the part's start, and from its end back to that point; the
// separator moves the routes off travel sewn before.
bool splice(std::vector<Line>& runs, const std::vector<Line>& part, CorridorRouter& router, TravelSeparator& separator,
            double maxLen) {
  // A result of false leaves runs untouched, so the caller can add the part as runs of its own.
  if (part.empty()) return true;
  struct Candidate {
    std::size_t run, index;
    double distance;
  };
  const Point start = part.front().front(), end = part.back().back();
  std::vector<Candidate> candidates;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    // A run of 1000 points is probed at every 12th point, one of fewer than 160 points at each of
    // them.
    const std::size_t step = std::max<std::size_t>(1, runs[r].size() / kCandidatesPerRun);
    for (std::size_t i = 0; i < runs[r].size(); i += step) {
      const double d = std::min(geometry::distance(runs[r][i], start), geometry::distance(runs[r][i], end));
      if (d <= kMaxSpliceMm) candidates.push_back({r, i, d});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
  if (candidates.size() > kTriedCandidates) candidates.resize(kTriedCandidates);
  for (const Candidate& c : candidates) {
    const Point at = runs[c.run][c.index];
    std::vector<Line> cover = part;
    // The part is entered at the end nearer to the point. Turning it round takes both the order of
    // its lines and the points within each line; one without the other would break its sequence.
    if (geometry::distance(at, end) < geometry::distance(at, start)) {
      std::reverse(cover.begin(), cover.end());
      for (Line& l : cover) std::reverse(l.begin(), l.end());
    }
    const auto there = router.route(at, cover.front().front());
    if (!there) continue;
    const auto back = router.route(cover.back().back(), at);
    if (!back) continue;
    const Line& run = runs[c.run];
    Line head(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(c.index) + 1);
    // Head and tail both hold the point at index: the needle leaves from it and comes back to it
    // before the run goes on.
    Line tail(run.begin() + static_cast<std::ptrdiff_t>(c.index), run.end());
    const Line to = separator.spread(travelStitches(*there, maxLen));
    const Line from = separator.spread(travelStitches(*back, maxLen));
    head.insert(head.end(), to.begin(), to.end());
    head.insert(head.end(), cover.front().begin(), cover.front().end());
    // With a single line the whole detour stays in head; with more, the run resumes after the
    // part's last line. Splicing a part of 2 lines into one of 3 runs gives 4: head with the first
    // line, then the second line with the tail.
    Line& last = cover.size() == 1 ? head : cover.back();
    last.insert(last.end(), from.begin(), from.end());
    last.insert(last.end(), tail.begin(), tail.end());
    std::vector<Line> replaced{std::move(head)};
    for (std::size_t k = 1; k < cover.size(); ++k) replaced.push_back(std::move(cover[k]));
    // run refers into runs, so head and tail must be copied out before this erase. The new lines
    // take the same place, which keeps the cover's first point.
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(c.run));
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(c.run), replaced.begin(), replaced.end());
    return true;
  }
  return false;
}

// The underlay of the kept components, planned towards the first cover
// point and routed over the whole shape and the corridors (so it crosses
// the thin part where the components are apart), then joined to the cover.
std::vector<Line> withComponentUnderlay(const model::Path& path, const Region& components,
                                        const std::vector<Rings>& corridors, const FillParams& p,
                                        const FillContext& context, std::vector<Line> cover) {
  Rings rings;
  std::vector<bool> holes;
  bool branched = false;
  for (const geometry::RegionPolygon& c : components) {
    Rings own{c.outline};
    own.insert(own.end(), c.holes.begin(), c.holes.end());
    branched = branched || branchedUnderlay(own, p);
    for (std::size_t k = 0; k < own.size(); ++k) {
      rings.push_back(std::move(own[k]));
      holes.push_back(k > 0);
    }
  }
  const Rings whole = geometry::pathRings(path, kFlattenMm);
  std::vector<Rings> sets{whole};
  sets.insert(sets.end(), corridors.begin(), corridors.end());
  RouteFn router;
  if (auto ring = ringRouterFor(sets)) router = safeRoutes(*ring);
  std::vector<Line> underlay = planFillUnderlay(rings, holes, p, cover.front().front(), router);
  const Rings guard = geometry::pathRings(path, kGuardToleranceMm);
  return underlayIntoCover(std::move(underlay), std::move(cover), p,
                           {whole, guard, corridors, branched, context.startNear}, router, context.captureUnderlay);
}

}  // namespace

Result<std::vector<Line>> coverThinFill(const model::DesignObject& object, const ObjectList& later,
                                        const FillContext& context) {
  FillParams p = readFillParams(object.params);
  // Cleared so that the generateFill calls below, which get p or a copy of it, see an ordinary
  // fill.
  p.coverThin = false;
  const auto normal = [&] { return generateFill(object.path, p, context); };
  std::vector<Region> covers;
  for (const model::DesignObject* o : later) {
    if (gradientPartners(object, *o) || o->mode == "satin" || isOpenFill(*o)) continue;
    const Rings region = coverRegion(*o, kFlattenMm);
    if (region.empty()) continue;
    const double coverSpacing = o->mode == "fill" ? readFillParams(o->params).spacingMm : 0;
    // With spacings of 0.4 mm here and 0.6 mm in the cover the candidates are 0.75, 0.6 and 0.9,
    // so the cover grows by 0.9 mm. An appliqué counts with a spacing of 0.
    const double margin = std::max({kMinMarginMm, kMarginSpacings * p.spacingMm, kMarginSpacings * coverSpacing});
    auto g = grown(region, margin);
    if (!g) return normal();
    covers.push_back(std::move(*g));
  }
  if (covers.empty()) return normal();
  auto covered = geometry::chunkedUnion(covers);
  if (!covered) return normal();
  const Region whole = geometry::regionFromRings(geometry::pathRings(object.path, kFlattenMm));
  const Region thin = geometry::regionIntersection(whole, *covered);
  if (geometry::regionArea(thin) < kMinThinArea) return normal();

  Region rest = geometry::regionDifference(whole, thin);
  std::vector<Rings> corridors{geometry::regionRings(thin)};
  // Satins were not cut out above, but travel may still hide under them. These areas come without
  // the margin.
  for (Rings& c : coverCorridors(object, later)) corridors.push_back(std::move(c));
  // The largest component comes first, as it is exempt from the sliver test and normally begins
  // the cover.
  std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) { return areaOf(a) > areaOf(b); });
  // The components are filled without underlay: one underlay for all of
  // them is planned once the cover's order is known.
  FillParams coverParams = p;
  coverParams.underlay = "none";
  Region kept;
  std::vector<std::vector<Line>> parts;
  for (std::size_t k = 0; k < rest.size(); ++k) {
    const double perimeter = perimeterOf(rest[k]);
    // 4 * area / perimeter is the diameter of a circle and the side of a square, but nearly twice
    // the width of a long strip: 10 x 0.4 mm gives 16 / 20.8 = 0.77 and is dropped, 10 x 0.5 mm
    // gives 20 / 21 = 0.95 and stays. A perimeter of up to 1 mm skips the test, which also rules
    // out a division by zero.
    if (k > 0 && perimeter > kSmallPerimeterMm && 4 * areaOf(rest[k]) / perimeter < kMinThickness) continue;
    FillContext ctx;
    ctx.maxSatinStitchMm = context.maxSatinStitchMm;
    ctx.trimMm = context.trimMm;
    // Tested on parts, not on k: when a larger component yields no runs, the next one takes over
    // the start point and the lock.
    if (parts.empty()) {
      ctx.startNear = context.startNear;
      ctx.lockFirst = context.lockFirst;
    }
    // Travel may cross the thin part and the later objects' areas.
    ctx.corridors = corridors;
    ctx.walkThroughCorridors = true;
    auto runs = generateFill(pathOf(rest[k]), coverParams, ctx);
    // A failed buffer or union above falls back to the full fill, but a failed component ends the
    // call with its error.
    if (!runs) return runs.error();
    if (runs->empty()) continue;
    parts.push_back(std::move(*runs));
    kept.push_back(rest[k]);
  }
  std::vector<Line> cover;
  if (!parts.empty()) {
    CorridorRouter router(corridors, kMaxSpliceMm);
    const double maxLen = std::max(kMinStitchMm, p.maxStitchLenMm > 0 ? p.maxStitchLenMm : kDefaultStitchMm);
    TravelSeparator separator([&router](Point a, Point b) { return router.clearSegment(a, b); }, maxLen);
    cover = parts.front();
    for (std::size_t k = 1; k < parts.size(); ++k) {
      // A part without a route follows as separate runs; later parts may still be spliced into
      // those.
      if (!splice(cover, parts[k], router, separator, maxLen))
        cover.insert(cover.end(), parts[k].begin(), parts[k].end());
    }
  }
  if (context.captureCover) context.captureCover(cover);
  const bool underlaid = !p.underlay.empty() && p.underlay != "none" && !(p.hasGradient && p.gradient.part == 2);
  if (cover.empty() || !underlaid) {
    if (context.captureUnderlay) context.captureUnderlay({});
    return cover;
  }
  return withComponentUnderlay(object.path, kept, corridors, p, context, std::move(cover));
}

}  // namespace engine::stitch::fill
