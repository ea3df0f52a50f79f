/*
 * Turns the cross lines of a column into one line of needle points. The rungs are taken in index
 * order: a wide one gives a single point at one of its ends, a narrow stretch a walk along its
 * centres, joined to the zigzag where the blended width crosses the limit. Staggering carries
 * state from rung to rung, the last needle point of each side and the count of moves, so the rungs
 * have to come in sewing order.
 */
#include "engine/stitch/satin/rungs_to_stitches.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/geometry/needle.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/stitch/satin/satin_params.h"

namespace engine::stitch::satin {

namespace {

constexpr double kWalkSimplifyMm = 0.03;
constexpr double kStaggerMm = 0.25;
constexpr double kStaggerStepMm = 0.125;
constexpr int kStaggerSteps = 4;
constexpr double kStaggerExtraMm = 0.4;

double round9(double v) { return num::jsRound(v * 1e9) / 1e9; }

// The centre where the width crosses 1 mm between two rungs (40 bisection
// steps on the linear blend of the two).
Point transition(const Rung& wide, const Rung& narrow) {
  // Widths 1.4 and 0.6 mm meet the 1 mm limit at blend 0.5. The wide rung has to be the first
  // argument, as the search expects the width to fall from lo to hi.
  double lo = 0, hi = 1;  // lo: wide side
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    const double w = wide.widthMm + (narrow.widthMm - wide.widthMm) * mid;
    (w >= kMinZigzagWidthMm ? lo : hi) = mid;
  }
  const Point p = geometry::lerp(wide.c, narrow.c, (lo + hi) / 2);
  return {round9(p.x), round9(p.y)};
}

// Centres simplified and cut into steps of at most 2 mm (ends kept).
Line centreWalk(const Line& centres) {
  if (centres.size() < 2) return centres;
  const Line simple = geometry::simplify(centres, kWalkSimplifyMm);
  Line out{simple.front()};
  for (std::size_t i = 1; i < simple.size(); ++i) {
    const double len = geometry::distance(simple[i - 1], simple[i]);
    // At least one step, so a piece of no length still adds its end point; 5 mm gives three steps
    // of 1.67 mm.
    const int n = std::max(1, static_cast<int>(std::ceil(len / kCentreWalkStitchMm)));
    for (int k = 1; k <= n; ++k) out.push_back(geometry::lerp(simple[i - 1], simple[i], static_cast<double>(k) / n));
  }
  return out;
}

}  // namespace

Rung rungBetween(Point a, Point b) { return {a, b, geometry::lerp(a, b, 0.5), geometry::distance(a, b), 0}; }

Rung insetRung(const Rung& r, double inset) {
  Rung out = r;
  const double len = geometry::distance(r.a, r.b);
  // An inset over half the length puts both ends on the centre: 1 mm with an inset of 0.6 keeps 0.
  // The usable width shrinks separately, since it may be less than the length.
  const double keep = std::max(0.0, len - 2 * inset);
  if (len > 0) {
    const Point d = (r.b - r.a) * (1 / len);
    out.a = r.c - d * (keep / 2);
    out.b = r.c + d * (keep / 2);
  }
  out.widthMm = std::max(0.0, r.widthMm - 2 * inset);
  return out;
}

Point staggered(const Rung& rung, Point side, Point previous, int& moves, double keepHalfMm) {
  if (geometry::distance(side, previous) >= kStaggerMm) return side;
  const Point inward = geometry::normalized(rung.c - side);
  const double half = geometry::distance(side, rung.c);
  double limit = half / 2;
  // With half 2 and keepHalfMm 1.5 the limit drops from 1 to 0.5 mm. A point already nearer to the
  // centre than keepHalfMm has only the half-way limit.
  if (keepHalfMm > 0 && half >= keepHalfMm) limit = std::min(limit, half - keepHalfMm);
  double moved = 0;
  Point p = side;
  // Moves on in 0.125 mm steps until the point is 0.25 mm from the previous one, for at most 0.5
  // mm.
  for (int i = 0; i < kStaggerSteps && geometry::distance(p, previous) < kStaggerMm; ++i) {
    moved = std::min(limit, moved + kStaggerStepMm);
    p = side + inward * moved;
  }
  if (moved > 0) {
    if (moves % 2 == 1) p = side + inward * std::min(limit, moved + kStaggerExtraMm);
    ++moves;
  }
  return p;
}

Line rungsToStitches(const std::vector<Rung>& rungs, const RungStitching& o) {
  Line out;
  const std::size_t n = rungs.size();
  if (n == 0) return out;
  const auto wide = [&](std::size_t i) { return rungs[i].widthMm >= kMinZigzagWidthMm; };
  bool anyWide = false;
  for (std::size_t i = 0; i < n; ++i) anyWide = anyWide || wide(i);
  if (!anyWide) {
    if (o.underlay) return out;
    Line centres;
    for (const Rung& r : rungs) centres.push_back(r.c);
    if (o.closed) centres.push_back(rungs.front().c);
    return centreWalk(centres);
  }
  std::optional<Point> lastA, lastB;
  int moves = 0;
  std::size_t i = 0;
  while (i < n) {
    if (wide(i)) {
      const Rung& r = rungs[i];
      // The side follows the rung's index, not the points sewn: after narrow rungs 3 to 5, rung 6
      // sews its a end.
      const bool onA = i % 2 == 0;
      Point p = onA ? r.a : r.b;
      std::optional<Point>& last = onA ? lastA : lastB;
      if (o.stagger && last) p = staggered(r, p, *last, moves, o.staggerKeepHalfMm);
      // Stores the point after its move, so the next rung on this side is compared with where the
      // needle really went.
      last = p;
      out.push_back(p);
      ++i;
      continue;
    }
    // A narrow stretch [i, j).
    std::size_t j = i;
    while (j < n && !wide(j)) ++j;
    Line centres;
    if (i > 0) centres.push_back(transition(rungs[i - 1], rungs[i]));
    for (std::size_t k = i; k < j; ++k) centres.push_back(rungs[k].c);
    // The wide rung goes first here too, though it is sewn after the narrow one.
    if (j < n) centres.push_back(transition(rungs[j], rungs[j - 1]));
    Line walk = centreWalk(centres);
    if (o.tripleNarrow && !o.underlay) walk = geometry::tripleRun(walk);
    out.insert(out.end(), walk.begin(), walk.end());
    i = j;
  }
  if (o.closed && !out.empty()) out.push_back(out.front());
  return out;
}

}  // namespace engine::stitch::satin
