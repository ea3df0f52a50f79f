/*
 * Turns a path and its fill parameters into runs of stitches. generateFill splits the path into
 * islands, has generateFillShape fill each one, lets the ordering step refill islands for new
 * start and end points, and joins the results in sewing order. For one shape the underlay may be
 * planned first, then the pattern picks a cover generator, unusable runs are dropped, the edge
 * contour is added and the underlay is linked in. The generators share a constant Shape, and
 * candidate covers are compared by fillScore, where lower is better. Capture callbacks receive
 * cover and underlay separately, before they are merged into one result.
 */
#include "engine/stitch/fill/fill.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/geometry/affine.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/offset.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/ring.h"
#include "engine/model/defaults.h"
#include "engine/stitch/fill/angle_line_fill.h"
#include "engine/stitch/fill/contour_fill.h"
#include "engine/stitch/fill/corridor_router.h"
#include "engine/stitch/fill/edge_contour.h"
#include "engine/stitch/fill/fill_angle.h"
#include "engine/stitch/fill/fill_shape.h"
#include "engine/stitch/fill/gradient_fill.h"
#include "engine/stitch/fill/guide_fill.h"
#include "engine/stitch/fill/outline_join.h"
#include "engine/stitch/fill/order.h"
#include "engine/stitch/fill/run_cleanup.h"
#include "engine/stitch/fill/serpentine.h"
#include "engine/stitch/fill/underlay.h"
#include "engine/stitch/fill/wave_fill.h"
#include "engine/stitch/routing/ring_router.h"
#include "engine/stitch/rows.h"

namespace engine::stitch::fill {

namespace {

using geometry::distance;
using geometry::Rings;

constexpr double kMinRunMm = 0.05;
// Satin rows without a split length are sewn border to border.
constexpr double kUnsplitRowMm = 1e9;
constexpr double kSatinPruneShare = 0.5;
constexpr double kSatinJitterShare = 0.25;
// Underlay is kept inside the object's own outline, flattened this finely.

// The longest route the serpentine may take through cover corridors.
constexpr double kCorridorTravelMm = 90;

// The ring of largest area (the outline the corridor travel keeps off).
geometry::Ring largestRing(const Rings& rings) {
  // Areas are compared by absolute value, so the winding direction of a ring does not matter. On a
  // tie the earlier ring stays, and no rings give an empty ring.
  const geometry::Ring* best = nullptr;
  for (const geometry::Ring& r : rings) {
    if (!best || std::fabs(geometry::signedArea(r)) > std::fabs(geometry::signedArea(*best))) best = &r;
  }
  return best ? *best : geometry::Ring{};
}

struct Shape {
  FillShape fill;
  geometry::RegionIndex index;
  double tolerance = 0;  // F: how far rows reach past the outline
};

double pathLength(const Line& run) { return geometry::polylineLength(run, false); }

// The finite check comes before the length test because an infinite coordinate could give an
// infinite length, which would pass as long enough.
bool usable(const Line& run) {
  if (run.size() < 2) return false;
  for (const Point& q : run) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
  }
  return pathLength(run) > kMinRunMm;
}

std::vector<Line> usableRuns(std::vector<Line> runs) {
  std::vector<Line> out;
  for (Line& r : runs) {
    if (usable(r)) out.push_back(std::move(r));
  }
  return out;
}

// Keeps the number and order of the runs. A run that cleaning leaves too short is not removed here
// but by usableRuns, once the cover is complete.
std::vector<Line> cleaned(std::vector<Line> runs, const Shape& shape, double stitchMm) {
  const CleanupParams cp{stitchMm, shape.tolerance};
  for (Line& r : runs) r = cleanFillRun(r, cp, shape.index);
  return runs;
}

// Fewer runs decide only between equal scores. A full tie returns false, so the candidate found
// first is kept.
bool betterCandidate(double score, std::size_t runs, double bestScore, std::size_t bestRuns) {
  return score < bestScore || (score == bestScore && runs < bestRuns);
}

// --- angle lines ---

// The rows bent by the fill's angle lines, with the pattern's needle rule.
std::vector<Line> angleLineRows(const Shape& shape, const FillParams& p, const std::vector<AngleLine>& lines,
                                const std::string& defaultDensity, OffsetRule rule, double rowStitchMm,
                                std::vector<Line>* collected = nullptr) {
  AngleLineParams ap;
  ap.spacing = p.spacingMm;
  ap.stitchLen = p.maxStitchLenMm;
  ap.offsetRule = rule;
  ap.pullCompMm = p.pullCompMm;
  ap.pullCompPct = p.pullCompPct;
  ap.rowStitchLen = rowStitchMm;
  ap.fanDensity = p.fanDensity.empty() ? defaultDensity : p.fanDensity;
  // The collector receives the bent rows in addition to the runs that are returned. It writes
  // through the caller's pointer, so that vector must live until angleLineFill returns.
  if (collected) ap.rowCollector = [collected](CollectedRow row) { collected->push_back(std::move(row.points)); };
  return angleLineFill(shape.fill.rings, lines, ap);
}

// --- gradients ---

bool gradientApplies(const FillParams& p) {
  // These four patterns ignore a gradient. generateFillShape relies on the same test to give an
  // empty second part for them, so that the shape is not covered twice.
  return p.hasGradient && p.pattern != "crosshatch" && p.pattern != "contour" && p.pattern != "satin" &&
         p.pattern != "chevron";
}

// The sine is negated, so 0 degrees gives (1, 0) and 90 degrees gives (0, -1), up to rounding.
Point rowDirection(double angleDeg) {
  const double a = geometry::degToRad(angleDeg);
  return {num::cos(a), -num::sin(a)};
}

// The points whose extent the gradient spans: the domain's, else the shape's.
std::vector<Point> gradientPoints(const Shape& shape, const FillContext& ctx) {
  std::vector<Point> out;
  const Rings domain = ctx.gradientDomain ? geometry::pathRings(*ctx.gradientDomain) : Rings{};
  for (const auto& r : domain.empty() ? shape.fill.rings : domain) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// How rows that are not straight rows are split between the parts along angleDeg.
enum class RunKind { Plain, AlongGuide };

std::vector<Line> gradientRuns(const Shape& shape, const FillParams& p, const FillContext& ctx,
                               const std::vector<Line>& rows, double angleDeg, double stitchMm,
                               RunKind kind = RunKind::Plain) {
  const Point d = rowDirection(angleDeg);
  // The range comes from the gradient's domain rather than from the rows, so islands of one object
  // share one gradient instead of each starting its own.
  const auto [low, high] = extentAlong(gradientPoints(shape, ctx), d);
  // Rows reach past the outline by the pull compensation, so the inside test gets that much
  // tolerance. The floor of 0.05 leaves some room for rounding when there is no compensation.
  const double margin = std::max(0.05, p.pullCompMm);
  const InsideTest inside = [&](Point a, Point b) { return insideSegment(a, b, shape.index, margin); };
  const RunSplit split{d, low, high, p.gradient.part == 2, stitchMm};
  if (kind == RunKind::AlongGuide) return evenGuideGradient(rows, split, p.gradient, inside);
  return splitGradientRuns(numberedRuns(rows), split, p.gradient, inside);
}

// Meander rows one by one (reaching past the outline by a wide wave's
// amplitude, as in the plain meander), waved, split between the parts and
// cleaned like the plain meander's runs.
std::vector<Line> gradientMeander(const Shape& shape, const FillParams& p, const FillContext& ctx) {
  const FillRows rows{p.angleDeg, p.spacingMm, kMeanderStitchMm, {OffsetRule::Kind::None}, p.pullCompMm, p.pullCompPct};
  Rings rowRings = shape.fill.rings;
  const double A = waveAmplitude("meander", p.spacingMm, kMeanderStitchMm);
  if (A > kGrowRowsAboveMm) {
    // If the offset gives no rings, the shape's own rings stay in use, so a failed offset does not
    // lose the fill.
    Rings grown = geometry::offsetRings(shape.fill.rings, shape.fill.holes, p.pullCompMm + A);
    if (!grown.empty()) rowRings = std::move(grown);
  }
  const auto frame = rowFrame(rowRings, rows);
  if (!frame) return {};
  std::vector<Line> straight;
  // Each segment becomes its own two-point line, so a row with two segments gives two lines and
  // nothing is sewn between them yet.
  for (const Row& row : frame->rows) {
    for (const RowSegment& seg : row)
      straight.push_back({frame->toDesign({seg.x0, seg.y}), frame->toDesign({seg.x1, seg.y})});
  }
  // The clip grows by the pull compensation alone, without the wave amplitude added to rowRings
  // above. Rows may start further out, but the waves are clipped to the compensated outline.
  Rings clip = p.pullCompMm > 0 ? geometry::offsetRings(shape.fill.rings, shape.fill.holes, p.pullCompMm) : Rings{};
  if (clip.empty()) clip = shape.fill.rings;
  const std::vector<Line> waved = waveRows(straight, clip, p.angleDeg, p.spacingMm, "meander", kMeanderStitchMm);
  std::vector<Line> runs = gradientRuns(shape, p, ctx, waved, p.angleDeg, kMeanderStitchMm);
  // The tolerance here is the pull compensation in mm, not shape.tolerance, which also counts the
  // percentage. Calling cleaned() instead would change the result.
  const CleanupParams cp{kMeanderStitchMm, p.pullCompMm};
  for (Line& run : runs) run = cleanFillRun(run, cp, shape.index);
  return runs;
}

// --- straight rows and the serpentine ---

std::vector<Line> straightRows(const Shape& shape, const FillParams& p, const FillContext& ctx) {
  // Row sources are tried in a fixed order: the guide, drawn angle lines, gradient rows, then
  // plain rows against the serpentine. A guide or angle-line source that yields nothing falls
  // through to the next, so a bad guide still leaves a filled shape.
  const OffsetRule rule = rowOffsetRule(p);
  const bool gradient = gradientApplies(p);
  const double L = p.maxStitchLenMm;
  // Angle lines, from the guide or drawn: with a gradient their rows are split.
  const auto bent = [&](const std::vector<AngleLine>& lines) {
    std::vector<Line> rows;
    std::vector<Line> runs =
        angleLineRows(shape, p, lines, model::omittedDefault("fill", "fanDensity").get<std::string>(), rule, L,
                      gradient ? &rows : nullptr);
    // An empty result is returned even with a gradient, because the callers read empty as a sign
    // to try the next source.
    if (runs.empty() || !gradient) return cleaned(std::move(runs), shape, L);
    // The split works on the collected rows, not on the finished runs, which serve here only to
    // show that the fill succeeded.
    return gradientRuns(shape, p, ctx, rows, effectiveFillAngle(p), L);
  };
  if (guideApplies(p) && p.guideAcross) {
    std::vector<Line> across = bent(guideAcrossLines(p.guideCurve, shape.fill.rings));
    if (!across.empty()) return across;
  } else if (guideApplies(p)) {
    std::vector<Line> along =
        guideAlongFill(shape.fill.rings, p.guideCurve, {p.spacingMm, L, rule, p.pullCompMm, p.pullCompPct, gradient});
    if (!along.empty() && gradient) {
      return gradientRuns(shape, p, ctx, along, effectiveFillAngle(p), L, RunKind::AlongGuide);
    }
    if (!along.empty()) {
      // Links between the rows follow the outline grown by the pull compensation, because the row
      // ends lie out there too. Without a grown outline the original rings serve.
      const Rings grown =
          p.pullCompMm > 0 ? geometry::offsetRings(shape.fill.rings, shape.fill.holes, p.pullCompMm) : Rings{};
      return joinAlongOutline(along, grown.empty() ? shape.fill.rings : grown, L);
    }
  }
  if (p.pattern == "standard" && angleLinesApply(p)) {
    std::vector<Line> lines = bent(p.fillAngleLines);
    if (!lines.empty()) return lines;
  }
  if (gradient) {
    const std::vector<Point> domain = gradientPoints(shape, ctx);
    const FillRows rows{p.angleDeg, p.spacingMm, L, rule, p.pullCompMm, p.pullCompPct};
    return gradientRowFill(shape.fill.rings, rows, p.gradient, &domain);
  }
  RowFillParams rp;
  rp.angleDeg = p.angleDeg;
  rp.spacingMm = p.spacingMm;
  rp.stitchMm = p.maxStitchLenMm;
  rp.offsetRule = rule;
  rp.extendMm = p.pullCompMm;
  rp.extendPct = p.pullCompPct;
  std::vector<Line> best = rowFill(shape.fill.rings, rp);
  double bestScore = fillScore(best, ctx, ctx.startNear);
  // One run with score 0 needs no trim and meets the wanted ends, so the costlier serpentine
  // search is skipped.
  if (best.size() == 1 && bestScore == 0) return cleaned(std::move(best), shape, p.maxStitchLenMm);

  const FillRows rows{p.angleDeg, p.spacingMm, p.maxStitchLenMm, rule, p.pullCompMm, p.pullCompPct};
  SerpentineInfo info;
  SerpentineOptions base;
  base.startNear = ctx.startNear;
  base.endNear = ctx.endNear;
  base.info = &info;
  // The router is shared because every variant below copies the options together with the corridor
  // callback. The callback's own shared pointer keeps the router alive for as long as a copy
  // exists.
  std::shared_ptr<CorridorRouter> router;
  if (ctx.walkThroughCorridors && !ctx.corridors.empty()) {
    router = std::make_shared<CorridorRouter>(ctx.corridors, kCorridorTravelMm, largestRing(shape.fill.rings));
    base.corridor = [router](Point a, Point b) { return router->route(a, b); };
  }
  std::vector<Line> serp = serpentineFill(shape.fill.rings, rows, base);
  double serpScore = fillScore(serp, ctx, ctx.startNear);
  const int comps = info.comps;
  // Replaces the serpentine held so far if the variant scores lower. Unless onlyLower is set, an
  // equal score with fewer runs wins as well.
  const auto consider = [&](const SerpentineOptions& o, bool onlyLower) {
    std::vector<Line> v = serpentineFill(shape.fill.rings, rows, o);
    const double s = fillScore(v, ctx, ctx.startNear);
    if (s < serpScore || (!onlyLower && betterCandidate(s, v.size(), serpScore, serp.size()))) {
      serp = std::move(v);
      serpScore = s;
    }
  };
  // Each variant costs a whole fill, so they are tried only if there is an order to change, the
  // component count is within the limit and the score can still drop.
  if (comps > 1 && comps <= kMaxVariantComponents && serpScore > 0) {
    for (bool coarse : {false, true}) {
      // A given start point leaves the choice of first component to the fill, so only the coarse
      // order is added. Otherwise each component gets its turn: with 3 components that makes 2
      // fine and 3 coarse variants, 5 in all.
      const int lastFirst = ctx.startNear ? 0 : comps - 1;
      for (int first = 0; first <= lastFirst; ++first) {
        if (!coarse && first == 0) continue;  // the one computed above
        SerpentineOptions o = base;
        // Only the first serpentine reports its component count; variants must not write into
        // info.
        o.info = nullptr;
        o.coarseOrder = coarse;
        if (first > 0) o.firstComp = first;
        consider(o, false);
      }
    }
  }
  // Runs only if the best serpentine still ends more than trimMm from the target. Reserving the
  // end has to lower the score to be accepted; fewer runs alone are not enough.
  if (ctx.endNear && !serp.empty() && distance(serp.back().back(), *ctx.endNear) > ctx.trimMm) {
    SerpentineOptions o = base;
    o.info = nullptr;
    o.reserveEnd = true;
    consider(o, true);
  }
  // The plain rows keep their place on a full tie, since the serpentine must score lower or use
  // fewer runs.
  if (betterCandidate(serpScore, serp.size(), bestScore, best.size())) best = std::move(serp);
  return cleaned(std::move(best), shape, p.maxStitchLenMm);
}

// --- crosshatch ---

// The needle period of crosshatch rows: a multiple of the spacing, or the
// spacing a multiple of it, never longer than the stitch length.
double crosshatchPeriod(double V, double K) {
  // A spacing of 5 with stitch length 3 gives 5 / 2 = 2.5. A spacing of 0.4 aims for at least 1
  // mm: 3 steps make 1.2, which fits a stitch length of 3. With stitch length 1 it is too long, so
  // 2 steps make 0.8. The spacing must be above zero.
  if (V > K) return V / std::ceil(V / K);
  double n = std::max(1.0, std::ceil(1 / V));
  if (n * V > K) n = std::max(1.0, std::floor(K / V));
  return n * V;
}

// Checking the vertices is enough, since a straight edge has its smallest y at one of its ends.
// Without points the result is infinity; generateFillShape turns empty shapes away before this is
// reached.
double smallestTurnedY(const Rings& rings, double rad, Point centre) {
  double y = INFINITY;
  for (const auto& r : rings) {
    for (const Point& q : r) y = std::min(y, geometry::rotatePoint(q, rad, centre).y);
  }
  return y;
}

std::vector<Line> crosshatch(const Shape& shape, const FillParams& p) {
  const double V = p.spacingMm, K = p.maxStitchLenMm;
  const double U = crosshatchPeriod(V, K);
  const Bounds& b = shape.fill.bounds;
  // Both passes turn about this one centre. With separate centres the phases computed below would
  // not refer to the same grid.
  const Point centre{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
  const double angles[2] = {p.angleDeg, p.angleDeg + 90};
  std::vector<Line> out;
  for (int pass = 0; pass < 2; ++pass) {
    const double rad = geometry::degToRad(angles[pass]);
    const double otherRad = geometry::degToRad(angles[1 - pass]);
    // The other pass's first row at the centre, seen in this pass's frame:
    // its x sets this pass's needle phase, so each grid meets the other's rows.
    const Point onOther{centre.x, smallestTurnedY(shape.fill.rings, otherRad, centre) + V / 2};
    const Point design = geometry::rotatePoint(onOther, -otherRad, centre);
    double phase = std::fmod(geometry::rotatePoint(design, rad, centre).x, U);
    // std::fmod keeps the sign of its first argument, so a phase of -0.5 with period 1.2 becomes
    // 0.7, the same grid position within 0 to U.
    if (phase < 0) phase += U;
    // Rows are laid on the shape moved by -phase (in design x, which moves
    // this pass's frame by the same amount) with the grid at 0, then moved back.
    Rings moved = shape.fill.rings;
    for (auto& r : moved) {
      for (Point& q : r) q.x -= phase;
    }
    RowFillParams rp;
    rp.angleDeg = angles[pass];
    rp.spacingMm = V;
    rp.stitchMm = K;
    rp.offsetRule.kind = OffsetRule::Kind::None;
    rp.extendMm = p.pullCompMm;
    rp.extendPct = p.pullCompPct;
    rp.rowStitchMm = U;
    for (Line& run : rowFill(moved, rp)) {
      // The runs go back before cleaning, because shape.index describes the shape where it was,
      // not the moved copy.
      for (Point& q : run) q.x += phase;
      out.push_back(std::move(run));
    }
  }
  return cleaned(std::move(out), shape, K);
}

// --- satin ---

// Drops short middle stitches where the chord over them is short and inside.
Line pruneShortStitches(const Line& run, double S, const geometry::RegionIndex& index) {
  // The first two points and the last are kept in any case, so a run under 4 points has nothing to
  // drop.
  if (run.size() < 4) return run;
  Line out{run[0], run[1]};
  for (std::size_t i = 2; i + 1 < run.size(); ++i) {
    // The earlier point comes from the output, not the input, so after a drop the next decision
    // measures the stitches that will really be sewn.
    const Point before = out[out.size() - 2], q = run[i], next = run[i + 1];
    const double len = distance(out.back(), q);
    const double shorter = std::min(distance(before, out.back()), distance(q, next));
    // With neighbours of 3 and 4 mm, a middle stitch of up to 0.5 * 3 = 1.5 mm may go. The new
    // chord must also be no longer than S and stay inside, so pruning neither makes an overlong
    // stitch nor cuts across a gap.
    if (len <= kSatinPruneShare * shorter && distance(out.back(), next) <= S &&
        insideSegment(out.back(), next, index)) {
      continue;
    }
    out.push_back(q);
  }
  out.push_back(run.back());
  return out.size() < 2 ? run : out;
}

std::vector<Line> satinRows(const Shape& shape, const FillParams& p, double maxSatinMm) {
  const double split = satinSplitLength(p, maxSatinMm);
  // Without a split the length is so large that rows get no needle points between the borders, and
  // the chord limit in pruneShortStitches has no practical effect.
  const double S = split > 0 ? split : kUnsplitRowMm;
  RowFillParams rp;
  rp.angleDeg = p.angleDeg;
  rp.spacingMm = p.spacingMm;
  rp.stitchMm = p.maxStitchLenMm;
  rp.extendMm = p.pullCompMm;
  rp.extendPct = p.pullCompPct;
  rp.rowStitchMm = S;
  rp.offsetRule.kind = split > 0 ? OffsetRule::Kind::Random : OffsetRule::Kind::None;
  rp.offsetRule.strength = S;
  std::vector<Line> runs;
  if (angleLinesApply(p))
    runs = angleLineRows(shape, p, p.fillAngleLines,
                         model::omittedDefault("fill", "satinPatternFanDensity").get<std::string>(), rp.offsetRule, S);
  // Also the fallback when angle lines apply but produce no runs.
  if (runs.empty()) runs = rowFill(shape.fill.rings, rp);
  for (Line& r : runs) r = pruneShortStitches(r, S, shape.index);
  if (split <= 0) return runs;
  // Every stitch longer than S is cut on a hashed grid; the stitch counter
  // runs across all runs.
  int k = 0;
  for (Line& r : runs) {
    Line out{r.front()};
    for (std::size_t i = 1; i < r.size(); ++i, ++k) {
      const Point a = r[i - 1], b = r[i];
      const double l = distance(a, b);
      if (l > S) {
        // The hash of the stitch number shifts the grid and the jitter moves cuts by a share of S,
        // so cuts on neighbouring rows do not line up. Both depend only on k, so the same input
        // gives the same stitches again.
        const std::vector<double> cuts = rowNeedles(0, l, S, rowHash(k, 0) * S, RowJitter{k, kSatinJitterShare * S});
        // The first and last entries are the stitch's own ends and are skipped, as a is already in
        // the output and b is added below. A cut at 3 mm on a 10 mm stitch lands at fraction 0.3.
        for (std::size_t c = 1; c + 1 < cuts.size(); ++c) out.push_back(geometry::lerp(a, b, cuts[c] / l));
      }
      out.push_back(b);
    }
    r = std::move(out);
  }
  return runs;
}

// --- underlay ---

bool hasUnderlay(const FillParams& p) { return !p.underlay.empty() && p.underlay != "none"; }

// The underlay planned to end near the target, led in from startNear,
// joined, cleaned and linked into the cover through the safe region.
std::vector<Line> withUnderlay(const Shape& shape, const model::Path& path, const FillParams& p, const FillContext& ctx,
                               std::vector<Line> underlay, std::vector<Line> cover, const RouteFn& router) {
  const Rings& rings = shape.fill.rings;
  // The underlay is still empty unless it was planned ahead from startNear. It is then aimed at
  // the first point of the cover, so the cover must hold at least one run; generateFillShape
  // returns earlier if it does not.
  if (underlay.empty()) underlay = planFillUnderlay(rings, shape.fill.holes, p, cover.front().front(), router);
  const Rings guard = geometry::pathRings(path, kGuardToleranceMm);
  // Corridors meant for the underlay guard take precedence; the general ones serve only when none
  // are given.
  const std::vector<Rings>& corridors = ctx.underlayGuardCorridors.empty() ? ctx.corridors : ctx.underlayGuardCorridors;
  return underlayIntoCover(std::move(underlay), std::move(cover), p,
                           {rings, guard, corridors, std::nullopt, ctx.startNear}, router, ctx.captureUnderlay);
}

}  // namespace

Status fillAvailable(const FillParams& p) {
  const auto unavailable = [](std::string what) { return Status(makeError("fill.unavailable", std::move(what))); };
  if (p.coverThin) return unavailable("cover-thin fills");
  return Ok{};
}

// Lower is better. Without a custom score, each gap longer than trimMm counts 1: gaps of 0.5 and 4
// with trimMm 2 score 1. A missed start or end adds 1 each, also on top of a custom score. No runs
// score infinity, so an empty candidate loses to one with a finite score.
double fillScore(const std::vector<Line>& runs, const FillContext& ctx, std::optional<Point> startNear) {
  if (runs.empty()) return INFINITY;
  double score = 0;
  if (ctx.score) {
    score = ctx.score(runs);
  } else {
    for (std::size_t k = 1; k < runs.size(); ++k) score += distance(runs[k - 1].back(), runs[k].front()) > ctx.trimMm;
  }
  if (ctx.endNear && distance(runs.back().back(), *ctx.endNear) > ctx.trimMm) score += 1;
  if (startNear && distance(runs.front().front(), *startNear) > ctx.trimMm) score += 1;
  return score;
}

Result<std::vector<Line>> generateFillShape(const model::Path& path, const FillParams& p, const FillContext& ctx) {
  if (Status s = fillAvailable(p); !s) return s.error();
  FillShape fill = prepareFillShape(path);
  // Written as a negated comparison so that a width or height that is not a number is turned away
  // together with zero.
  if (fill.empty() || !(fill.bounds.width() > 0) || !(fill.bounds.height() > 0)) return std::vector<Line>{};
  const double span = std::max(fill.bounds.width(), fill.bounds.height());
  // Dividing by 200 gives each row end half of the percentage: a span of 20 mm at 10 percent adds
  // 1 mm per end. Using the larger side makes this an upper estimate for shorter rows.
  const double tolerance = p.pullCompMm + span * p.pullCompPct / 200;
  // The index is built from fill.rings before fill is moved into the Shape; swapping the two would
  // index an emptied object.
  geometry::RegionIndex index(fill.rings);
  const Shape shape{std::move(fill), std::move(index), tolerance};
  const Rings& rings = shape.fill.rings;
  // A second part whose pattern takes no gradient leaves the shape to the first.
  if (p.hasGradient && !gradientApplies(p) && p.gradient.part == 2) return std::vector<Line>{};

  // Underlay planned ahead: it ends near startNear and is sewn reversed, so
  // that it starts there and the cover may begin wherever suits it.
  FillContext coverCtx = ctx;
  std::vector<Line> underlay;
  RouteFn router;
  if (hasUnderlay(p)) {
    std::vector<Rings> sets{rings};
    sets.insert(sets.end(), ctx.corridors.begin(), ctx.corridors.end());
    if (auto ring = ringRouterFor(sets)) router = safeRoutes(*ring);
    if (ctx.startNear && !p.hasGradient) {
      underlay = planFillUnderlay(rings, shape.fill.holes, p, *ctx.startNear, router);
      // Both reversals are needed: A to B, C to D must become D to C, B to A. Reversing only the
      // list would leave each run sewn the wrong way round.
      std::reverse(underlay.begin(), underlay.end());
      for (Line& r : underlay) std::reverse(r.begin(), r.end());
      if (!underlay.empty()) coverCtx.startNear.reset();
    }
  }

  std::vector<Line> cover;
  if (p.pattern == "crosshatch") {
    cover = crosshatch(shape, p);
  } else if (p.pattern == "satin") {
    cover = satinRows(shape, p, ctx.maxSatinStitchMm);
  } else if (p.pattern == "contour") {
    // Rings follow the outline grown by the pull compensation.
    const Rings grown = p.pullCompMm != 0 ? geometry::offsetRings(rings, shape.fill.holes, p.pullCompMm) : Rings{};
    // A negative compensation shrinks the shape and may leave no rings, in which case the contour
    // follows the original outline.
    cover = contourFill(grown.empty() ? rings : grown, p.spacingMm, p.maxStitchLenMm);
  } else if (p.pattern == "meander" && gradientApplies(p)) {
    cover = gradientMeander(shape, p, ctx);
  } else if (p.pattern == "meander" || p.pattern == "chevron") {
    cover = waveFill(rings, shape.fill.holes, p, shape.index);
  } else {
    cover = straightRows(shape, p, coverCtx);
  }
  // Filtering comes before the contour, the capture and the underlay, so none of them works from a
  // run that would be dropped later.
  cover = usableRuns(std::move(cover));
  if (p.edgeContour) appendEdgeContour(cover, rings, shape.fill.holes, p.pullCompMm, p.maxStitchLenMm);
  if (ctx.captureCover) ctx.captureCover(cover);
  // The second gradient part shares its shape with the first, which already brings the underlay;
  // adding it here would sew it twice.
  if (!hasUnderlay(p) || (p.hasGradient && p.gradient.part == 2)) return cover;
  // A shape too small or thin for any cover run still gets its underlay, without a cover to link
  // it to.
  if (cover.empty()) {
    std::vector<Line> alone = fillUnderlayRuns(rings, shape.fill.holes, p);
    if (ctx.captureUnderlay) ctx.captureUnderlay(alone);
    return alone;
  }
  return withUnderlay(shape, path, p, ctx, std::move(underlay), std::move(cover), router);
}

Result<std::vector<Line>> generateFill(const model::Path& path, const FillParams& p, const FillContext& ctx) {
  if (Status s = fillAvailable(p); !s) return s.error();
  const std::vector<model::Path> islands = splitFillIslands(path);
  // A single island uses the caller's context directly, so its captures reach the caller without
  // the buffering below.
  if (islands.size() < 2) return generateFillShape(path, p, ctx);
  // Each island keeps the whole object's gradient extent; what it captures
  // is kept per island (the latest fill of it) and passed on in sewing order.
  struct Captured {
    std::vector<Line> cover, underlay;
  };
  // Sized once and not resized, since the capture callbacks refer into it by index while islands
  // are filled and refilled.
  std::vector<Captured> captured(islands.size());
  const auto islandContext = [&](std::size_t k) {
    FillContext c = ctx;
    if (!c.gradientDomain) c.gradientDomain = path;
    // Assigns instead of appending, so a refill replaces what the island captured before.
    c.captureCover = [&captured, k](const std::vector<Line>& runs) { captured[k].cover = runs; };
    c.captureUnderlay = [&captured, k](const std::vector<Line>& runs) { captured[k].underlay = runs; };
    return c;
  };
  const auto islandOf = [&](const model::Path& part) {
    for (std::size_t k = 0; k < islands.size(); ++k) {
      if (islands[k] == part) return k;
    }
    return std::size_t{0};
  };
  std::vector<FillPart> parts;
  for (std::size_t k = 0; k < islands.size(); ++k) {
    auto runs = generateFillShape(islands[k], p, islandContext(k));
    if (!runs) return runs.error();
    parts.push_back({islands[k], std::move(*runs)});
  }
  const IslandOrderOptions options{ctx.startNear, ctx.endNear, ctx.trimMm, ctx.lockFirst};
  // Refills one island with the start and end chosen by the ordering step. An error is turned into
  // an empty result here, unlike in the first pass, where it ends the whole fill.
  const auto regenerate = [&](const FillPart& part, std::optional<Point> start, std::optional<Point> end) {
    FillContext again = islandContext(islandOf(part.path));
    again.startNear = start;
    again.endNear = end;
    auto runs = generateFillShape(part.path, p, again);
    return runs ? std::move(*runs) : std::vector<Line>{};
  };
  std::vector<FillPart> ordered = orderFillIslands(std::move(parts), options, regenerate);
  // Captures are gathered only after ordering, because ordering can refill islands and sets the
  // sequence. The caller's callbacks then fire once for the whole object instead of once per
  // island.
  std::vector<Line> allCover, allUnderlay;
  for (const FillPart& part : ordered) {
    const Captured& c = captured[islandOf(part.path)];
    allCover.insert(allCover.end(), c.cover.begin(), c.cover.end());
    allUnderlay.insert(allUnderlay.end(), c.underlay.begin(), c.underlay.end());
  }
  if (ctx.captureCover) ctx.captureCover(allCover);
  if (ctx.captureUnderlay) ctx.captureUnderlay(allUnderlay);
  std::vector<Line> out;
  for (FillPart& part : ordered) {
    for (Line& r : part.runs) out.push_back(std::move(r));
  }
  return out;
}

}  // namespace engine::stitch::fill
