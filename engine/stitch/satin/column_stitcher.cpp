/*
 * Turns rungs across a closed shape into one line of needle points. columnStitcher drives the
 * rest: denseChords settles a direction per rung, smooths it and cuts the shape again at dense
 * stations, picked thins those chords to the stitch spacing, and a last loop sews wide rungs from
 * side to side and narrow stretches along their centres. Both the trying of directions and the
 * laying of dense chords go through chordThrough. A cover call also appends its chords to the
 * context before thinning them, so it has to run before an underlay is built from that context.
 */
#include "engine/stitch/satin/column_stitcher.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/numeric.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/polyline.h"
#include "engine/stitch/satin/satin_params.h"
#include "engine/stitch/satin/shortest_walk.h"

namespace engine::stitch::satin {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNarrowIntervalMm = 0.015;
constexpr int kCandidates = 19;
constexpr double kCandidateStepRad = 10 * kPi / 180;
constexpr double kSigmaMm = 0.8;
constexpr int kMaxSmoothRungs = 50;
constexpr double kStationMm = 0.06;
constexpr int kMaxStations = 20000;
constexpr double kShorterShare = 0.65;
constexpr double kUnderlayPickMm = 1.5;
constexpr double kDegeneratePickMm = 1.8;
constexpr double kDegenerateMm = 1e-9;
constexpr double kStaggerMm = 0.25;
constexpr double kNarrowSimplifyMm = 0.025;
constexpr double kNarrowStepMm = 1.1;
constexpr double kNarrowSampleMm = 0.15;
constexpr double kNarrowTinyMm = 0.2;

// The longest chord a column of this width takes.
double chordReach(double width) { return std::max(8.0, 2 * width + 1); }

Point direction(double angle) { return {num::cos(angle), num::sin(angle)}; }

double angleOf(Point d) { return num::atan2(d.y, d.x); }

// The square gives a and a + 180 degrees the same penalty, which suits chords because they have no
// front or back.
double sinSquared(double a) {
  const double s = num::sin(a);
  return s * s;
}

// Rung angles made continuous modulo 180 degrees; a rung of no length takes
// the normal of the centre line there.
std::vector<double> unwrappedAngles(const std::vector<Rung>& rungs) {
  const std::size_t n = rungs.size();
  std::vector<double> out(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    Point d = rungs[i].b - rungs[i].a;
    if (geometry::length(d) <= kDegenerateMm) {
      // The direction is taken between the neighbouring centres, clamped at both ends of the
      // column. If those centres coincide too, the previous angle is carried on, or 0 for the
      // first rung.
      const Point along = rungs[std::min(n - 1, i + 1)].c - rungs[i == 0 ? 0 : i - 1].c;
      d = geometry::leftNormal(along);
    }
    double a = geometry::length(d) > 0 ? angleOf(d) : (i > 0 ? out[i - 1] : 0);
    // The averaging and interpolation later treat angles as plain numbers, so a jump of 180
    // degrees would give a false direction in between. After 80 degrees, a rung measured at -85
    // differs by -165 and is stored as 95.
    if (i > 0) {
      while (a - out[i - 1] > kPi / 2) a -= kPi;
      while (a - out[i - 1] < -kPi / 2) a += kPi;
    }
    out[i] = a;
  }
  return out;
}

// Distance along the polyline of the rung centres, per rung.
std::vector<double> centreArc(const std::vector<Rung>& rungs) {
  std::vector<double> out(rungs.size(), 0);
  for (std::size_t i = 1; i < rungs.size(); ++i) out[i] = out[i - 1] + geometry::distance(rungs[i - 1].c, rungs[i].c);
  return out;
}

// Per rung the cheapest of the candidate directions around its own.
std::vector<double> chosenAngles(const std::vector<Rung>& rungs, const std::vector<double>& raw,
                                 const geometry::RegionIndex& shape) {
  // Starting from the raw angles lets a rung keep its own direction when no candidate cuts a
  // chord. The pass is greedy: each rung is weighed against the angle already settled for the one
  // before it.
  std::vector<double> out(raw);
  for (std::size_t i = 0; i < rungs.size(); ++i) {
    const double len = geometry::distance(rungs[i].a, rungs[i].b);
    // The floor of 0.4 keeps turning from becoming free on rungs of almost no length.
    const double R = std::max(0.4, len);
    const double near = std::max(0.12, 0.3 * len);
    double best = INFINITY;
    for (int k = 0; k < kCandidates; ++k) {
      const double angle = raw[i] + (k - kCandidates / 2) * kCandidateStepRad;
      const auto chord = chordThrough(shape, rungs[i].c, direction(angle), near, chordReach(len) + near);
      if (!chord) continue;
      const double offset = geometry::distance(chord->c, rungs[i].c);
      // Turning is priced in millimetres of chord. On a 2 mm rung a turn of 30 degrees costs 0.12
      // x 2 x 0.25 = 0.06, so, the previous rung aside, it must save more than that in length and
      // offset to win.
      double cost = geometry::distance(chord->a, chord->b) + 0.6 * offset + 0.12 * R * sinSquared(angle - raw[i]);
      if (i > 0) cost += 0.22 * R * sinSquared(angle - out[i - 1]);
      if (cost < best) {
        best = cost;
        out[i] = angle;
      }
    }
  }
  return out;
}

std::vector<double> smoothedAngles(const std::vector<double>& angles, const std::vector<double>& arc) {
  const std::size_t n = angles.size();
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    double sum = 0, weight = 0;
    // The index window bounds the work where rungs lie densely, and the arc test below limits the
    // reach to 2.4 mm either way. A neighbour 0.8 mm away weighs about 0.61 against 1 for the rung
    // itself.
    const std::size_t lo = i > static_cast<std::size_t>(kMaxSmoothRungs) ? i - kMaxSmoothRungs : 0;
    const std::size_t hi = std::min(n - 1, i + kMaxSmoothRungs);
    for (std::size_t k = lo; k <= hi; ++k) {
      const double d = arc[k] - arc[i];
      if (std::abs(d) > 3 * kSigmaMm) continue;
      const double w = num::exp(-d * d / (2 * kSigmaMm * kSigmaMm));
      sum += w * angles[k];
      weight += w;
    }
    out[i] = weight > 0 ? sum / weight : angles[i];
  }
  return out;
}

struct Station {
  Point c;
  double raw;
  double smooth;
  double width;
  double innerMix;
};

// Dense stations every 0.06 mm of centre arc, interpolating the rungs.
std::vector<Station> stations(const std::vector<Rung>& rungs, const std::vector<double>& arc,
                              const std::vector<double>& raw, const std::vector<double>& smooth) {
  std::vector<Station> out;
  const double total = arc.back();
  // A centre line of 1 mm gives 17 steps and so 18 stations. Beyond 1200 mm the cap makes the
  // steps longer than 0.06 mm; a line of no length still gets one step, which keeps count from
  // being 0 in the division below.
  const int count = std::clamp(static_cast<int>(std::ceil(total / kStationMm)), 1, kMaxStations);
  std::size_t k = 0;
  for (int s = 0; s <= count; ++s) {
    const double at = total * s / count;
    while (k + 2 < arc.size() && arc[k + 1] < at) ++k;
    const std::size_t k1 = std::min(k + 1, arc.size() - 1);
    const double span = arc[k1] - arc[k];
    // Rungs sharing a centre have a span of 0; the station then takes the first of them instead of
    // dividing by it.
    const double t = span > 0 ? std::clamp((at - arc[k]) / span, 0.0, 1.0) : 0;
    const auto mix = [t](double x, double y) { return x + (y - x) * t; };
    out.push_back({geometry::lerp(rungs[k].c, rungs[k1].c, t), mix(raw[k], raw[k1]), mix(smooth[k], smooth[k1]),
                   mix(rungs[k].widthMm, rungs[k1].widthMm), mix(rungs[k].innerMix, rungs[k1].innerMix)});
  }
  return out;
}

// The dense chords of the column: the smoothed direction unless the mid or
// the raw one cuts a chord shorter than 0.65 x it.
std::vector<Rung> denseChords(const std::vector<Rung>& rungs, const geometry::RegionIndex& shape) {
  const std::vector<double> arc = centreArc(rungs);
  const std::vector<double> raw = chosenAngles(rungs, unwrappedAngles(rungs), shape);
  const std::vector<double> smooth = smoothedAngles(raw, arc);
  std::vector<Rung> out;
  for (const Station& st : stations(rungs, arc, raw, smooth)) {
    const double near = std::max(0.12, 0.3 * st.width);
    std::optional<Rung> pick;
    // The order matters, as a later angle must beat the pick so far. If the smoothed chord is 4
    // mm, a mid chord of 2.7 mm is refused (the limit is 2.6) and a raw one of 2.5 mm is taken.
    // When the smoothed angle finds nothing, the next chord found is taken whatever its length.
    for (double angle : {st.smooth, (st.smooth + st.raw) / 2, st.raw}) {
      const auto chord = chordThrough(shape, st.c, direction(angle), near, chordReach(st.width) + near);
      if (!chord) continue;
      if (!pick || geometry::distance(chord->a, chord->b) < kShorterShare * geometry::distance(pick->a, pick->b))
        pick = chord;
    }
    if (!pick) continue;
    const double len = geometry::distance(pick->a, pick->b);
    // The probe extends to both sides of the centre, so a chord can come out longer than a column
    // of this width takes. At a width of 3 mm the limit is 8 mm, at 5 mm it is 11 mm.
    if (len > chordReach(st.width)) continue;
    pick->innerMix = st.innerMix;
    out.push_back(*pick);
  }
  return out;
}

// An underlay chord shortened around its centre.
Rung underlayChord(const Rung& r) {
  const double len = geometry::distance(r.a, r.b);
  // For a width equal to the length, a 3 mm chord keeps 1.8 mm (the 0.6 share) and a 1.5 mm chord
  // keeps 0.7 mm (the 0.8 off). The floor of 0.2 can exceed a very short chord, hence the further
  // limit to len below.
  const double keep = std::max(0.2, std::min({r.widthMm, len - 0.8, 0.6 * len}));
  if (!(len > kDegenerateMm)) return {r.c, r.c, r.c, 0, r.innerMix};
  const Point d = (r.b - r.a) * (1 / len);
  Rung out = r;
  out.a = r.c - d * (std::min(keep, len) / 2);
  out.b = r.c + d * (std::min(keep, len) / 2);
  out.widthMm = std::min(r.widthMm, std::min(keep, len));
  return out;
}

// Taking the largest of the three moves catches a rung that turns about a resting centre, and on a
// bend lets the outer rail set the pace.
double movedSince(const Rung& last, const Rung& r) {
  return std::max({geometry::distance(r.a, last.a), geometry::distance(r.b, last.b), geometry::distance(r.c, last.c)});
}

Rung blended(const Rung& x, const Rung& y, double t) {
  Rung r = x;
  r.a = geometry::lerp(x.a, y.a, t);
  r.b = geometry::lerp(x.b, y.b, t);
  r.c = geometry::lerp(x.c, y.c, t);
  r.widthMm = x.widthMm + (y.widthMm - x.widthMm) * t;
  r.innerMix = x.innerMix + (y.innerMix - x.innerMix) * t;
  return r;
}

// Rungs where a, b or c has moved by `spacing` since the last pick, and the
// last rung. A pick lies where the move reaches the spacing between two
// rungs (found by bisection), not at the next rung beyond it: rungs given
// 0.16 mm apart would otherwise be picked every 0.32 mm at a spacing of
// 0.24 mm, and the cover would sew a third thinner than asked.
std::vector<Rung> picked(const std::vector<Rung>& rungs, double spacing) {
  constexpr int kBisections = 30;
  std::vector<Rung> out;
  if (rungs.empty()) return out;
  out.push_back(rungs.front());
  for (std::size_t i = 1; i < rungs.size(); ++i) {
    const Rung &from = rungs[i - 1], &to = rungs[i];
    double t = 0;
    // One pair of rungs can hold several picks, so t remembers where the last one lies. With rungs
    // 0.16 mm apart and a spacing of 0.24, the second pair reaches 0.32 and the pick falls at t =
    // 0.5. The spacing must be above 0, or this loop would not end.
    while (movedSince(out.back(), to) >= spacing) {
      double lo = t, hi = 1;
      for (int k = 0; k < kBisections; ++k) {
        const double mid = (lo + hi) / 2;
        (movedSince(out.back(), blended(from, to, mid)) >= spacing ? hi : lo) = mid;
      }
      // The upper bound is used because it is known to have reached the spacing, while the lower
      // one is still short of it.
      t = hi;
      out.push_back(blended(from, to, t));
    }
  }
  // The column's end is kept even when it lies less than a spacing beyond the last pick.
  if (rungs.size() > 1 && movedSince(out.back(), rungs.back()) > 0) out.push_back(rungs.back());
  return out;
}

// Stitches shorter than 0.2 mm, which a narrow stretch's walk avoids.
std::size_t tinyStitches(const Line& line) {
  std::size_t n = 0;
  for (std::size_t i = 1; i < line.size(); ++i) n += geometry::distance(line[i - 1], line[i]) < kNarrowTinyMm;
  return n;
}

// A centre line through the narrow rungs' centres: the centres simplified
// and cut into steps of at most 1.1 mm, or the cheapest walk over samples
// every 0.15 mm with steps that suit a running stitch (about 0.8 mm, never
// much under 0.25 mm) and stay inside, when that has no more tiny stitches.
Line narrowLine(const Line& centres, const geometry::RegionIndex& shape) {
  if (centres.size() < 2) return centres;
  const Line simple = geometry::simplify(centres, kNarrowSimplifyMm);
  Line stepped{simple.front()};
  for (std::size_t i = 1; i < simple.size(); ++i) {
    const int n =
        std::max(1, static_cast<int>(std::ceil(geometry::distance(simple[i - 1], simple[i]) / kNarrowStepMm)));
    for (int k = 1; k <= n; ++k) {
      stepped.push_back(geometry::lerp(simple[i - 1], simple[i], static_cast<double>(k) / n));
    }
  }
  // The constant 1 per step favours fewer stitches. A step of 0.8 mm costs 1 and one of 1.1 mm
  // about 1.01, but one of 0.1 mm costs about 2.55.
  const auto cost = [](double step) { return 1 + 0.1 * (step - 0.8) * (step - 0.8) + 10 * std::max(0.0, 0.25 - step); };
  const Line walk = shortestWalk(geometry::resample(centres, kNarrowSampleMm, false, true),
                                 {.maxStep = kNarrowStepMm, .maxDeviation = kNarrowSimplifyMm}, cost,
                                 [&](Point a, Point b) { return shape.clearSegment(a, b, 0); });
  return tinyStitches(walk) <= tinyStitches(stepped) ? walk : stepped;
}

// The cover's needle moved towards the rung's centre when it falls near the
// previous needle on its side, by a share of the half-rung that cycles.
class CoverStagger {
 public:
  // Expects one call per wide cover rung in sewing order, since each answer depends on the last
  // needle and last rail point of the same side. The references make the updates at the end land
  // in that side's members.
  Point place(const Rung& r, bool onA, Point previousNeedle) {
    const Point outer = onA ? r.a : r.b;
    std::optional<Point>& lastNeedle = onA ? lastA_ : lastB_;
    std::optional<Point>& lastOuter = onA ? outerA_ : outerB_;
    Point needle = outer;
    const double half = geometry::distance(r.a, r.b) / 2;
    const Point inward = half > 0 ? (r.c - outer) * (1 / half) : Point{0, 0};
    if (lastNeedle && geometry::distance(outer, *lastNeedle) < kStaggerMm) {
      static constexpr double kPlain[3] = {0.3, 0.5, 0.35};
      static constexpr double kHooked[3] = {0.25, 0.4, 0.3};
      const int k = first_++ % 3;
      // With innerMix 0 and a half-rung of 2 mm, successive crowded needles move in by 0.6, 1.0
      // and 0.7 mm. An innerMix of 1 lowers these to 0.5, 0.8 and 0.6.
      const double share = kPlain[k] + (kHooked[k] - kPlain[k]) * r.innerMix;
      needle = outer + inward * (share * half);
    } else if (lastOuter && geometry::distance(outer, *lastOuter) < std::min(kStaggerMm, 0.55 * farSide_)) {
      static constexpr double kSteps[4] = {0, 0.15, 0.3, 0.2};
      // The move fades out on short rungs: none up to 1 mm of length, at most 0.1 mm at 1.1 mm,
      // and the full 0.3 mm from 1.3 mm on.
      const double m = std::min(0.3, std::max(0.0, 2 * half - 1));
      Point moved = outer + inward * std::min(m, kSteps[second_++ % 4]);
      // A stitch that would be at least 1 mm long to the rail may not be shortened below 1 mm by
      // the move. The step counter advances even when the move is refused.
      const bool wasFar = geometry::distance(outer, previousNeedle) >= 1;
      if (!wasFar || geometry::distance(moved, previousNeedle) >= 1) needle = moved;
    }
    farSide_ = geometry::distance(needle, previousNeedle);
    lastNeedle = needle;
    // The unmoved rail point is remembered beside the needle, so crowding on the rail is noticed
    // even when the last needle was moved well inwards.
    lastOuter = outer;
    return needle;
  }

 private:
  std::optional<Point> lastA_, lastB_, outerA_, outerB_;
  double farSide_ = INFINITY;
  int first_ = 0;
  int second_ = 0;
};

}  // namespace

std::optional<Rung> chordThrough(const geometry::RegionIndex& shape, Point c, Point dir, double near, double reach) {
  const Point from = c - dir * reach, to = c + dir * reach;
  const std::vector<double> cuts = shape.segmentCuts(from, to);
  std::optional<Rung> best;
  double bestCost = INFINITY;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    // Cuts are fractions of the probe, whose middle 0.5 is c. The products with 2 x reach are
    // millimetres only if dir has length 1.
    const double t0 = cuts[k], t1 = cuts[k + 1];
    const double width = (t1 - t0) * 2 * reach;
    if (width < kNarrowIntervalMm) continue;
    // An interval reaching the end of the probe is no chord within reach.
    if (t0 <= 0 || t1 >= 1) continue;
    // Cuts only mark crossings, so the middle of the interval decides whether it lies inside the
    // shape or in a gap.
    if (!shape.contains(geometry::lerp(from, to, (t0 + t1) / 2))) continue;
    // Signed positions along dir, c at 0.
    const double s0 = (t0 - 0.5) * 2 * reach, s1 = (t1 - 0.5) * 2 * reach;
    const double gap = s0 > 0 ? s0 : (s1 < 0 ? -s1 : 0);
    if (gap > near) continue;
    const double offset = std::abs((s0 + s1) / 2);
    // The gap dominates: missing c by 0.1 mm costs 2, as much as an offset of about 13 mm. Width
    // mainly separates intervals that are otherwise alike.
    const double cost = 20 * gap + 0.15 * offset + 0.03 * width;
    if (cost < bestCost) {
      bestCost = cost;
      const double pull = std::min(0.015, 0.08 * width);
      best = rungBetween(c + dir * (s0 + pull), c + dir * (s1 - pull));
    }
  }
  return best;
}

Line columnStitcher(const std::vector<Rung>& input, ColumnContext& context, const ColumnStitching& o) {
  if (input.empty() || !context.shape) return {};
  std::vector<Rung> rungs = input;
  if (!o.rungsAsGiven && rungs.size() >= 2) rungs = denseChords(input, *context.shape);
  if (rungs.empty()) return {};
  if (o.underlay) {
    for (Rung& r : rungs) r = underlayChord(r);
  } else {
    // Recorded before picking, so the underlay gets the dense chords and not the thinned ones.
    context.columns.push_back({rungs, o.closed});
  }
  const bool degenerate = std::all_of(rungs.begin(), rungs.end(),
                                      [](const Rung& r) { return geometry::distance(r.a, r.b) <= kDegenerateMm; });
  const double spacing = degenerate   ? kDegeneratePickMm
                         : o.underlay ? kUnderlayPickMm
                                      : std::max(kMinSpacingMm, context.spacing);
  rungs = picked(rungs, spacing);

  const auto wide = [&](const Rung& r) { return degenerate || r.widthMm >= kMinZigzagWidthMm; };
  const bool anyWide = !degenerate && std::any_of(rungs.begin(), rungs.end(), wide);
  Line out;
  if (!anyWide) {
    if (o.underlay) return out;
    Line centres;
    for (const Rung& r : rungs) centres.push_back(r.c);
    out = narrowLine(centres, *context.shape);
  } else {
    CoverStagger stagger;
    bool onA = true;
    std::size_t i = 0;
    while (i < rungs.size()) {
      if (wide(rungs[i])) {
        const Rung& r = rungs[i];
        const Point previous = out.empty() ? r.c : out.back();
        out.push_back(o.underlay ? (onA ? r.a : r.b) : stagger.place(r, onA, previous));
        onA = !onA;
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < rungs.size() && !wide(rungs[j])) ++j;
      if (!o.underlay) {
        Line centres;
        // The centres of the wide rungs on both sides are included, so the run meets the zigzag
        // instead of stopping short of it.
        if (i > 0) centres.push_back(rungs[i - 1].c);
        for (std::size_t k = i; k < j; ++k) centres.push_back(rungs[k].c);
        if (j < rungs.size()) centres.push_back(rungs[j].c);
        const Line walk = geometry::tripleRun(narrowLine(centres, *context.shape));
        out.insert(out.end(), walk.begin(), walk.end());
      }
      // onA is left as it was, so the alternation resumes after the narrow stretch with the side
      // that was due.
      i = j;
    }
  }
  if (o.closed && out.size() >= 2) out.push_back(out.front());
  return out;
}

}  // namespace engine::stitch::satin
