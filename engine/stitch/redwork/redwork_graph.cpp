/*
 * Builds the sewing graph of a drawing. Paths or polylines become straight segments and curve
 * chords, these are cut where they meet, and the pieces become edges between merged nodes.
 * Connectors may then bridge loose ends, runs of edges are gathered into sections, and one closed
 * walk per figure takes each section once each way. The steps depend on their order: connectors
 * change node degrees, which the turn marks and sections read afterwards. If the crossing budget
 * runs out, the drawing is left uncut and its sub-paths stay apart. Graphs of paths are shared
 * through a cache.
 */
#include "engine/stitch/redwork/redwork_graph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <unordered_map>
#include <utility>

#include "engine/geometry/box_tree.h"
#include "engine/geometry/cubic.h"
#include "engine/geometry/disjoint_sets.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/keys.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/segment_crossing.h"
#include "engine/geometry/weighted_cache.h"

namespace engine::stitch::redwork {

namespace {

using geometry::Bounds;
using geometry::Cubic;

// The one distance at which points count as the same, used for nodes, cuts, overlapping curves and
// connector ends. Steps that compare points rely on sharing it.
constexpr double kMergeMm = 1e-7;
constexpr double kCurveChordMm = 0.01;  // flattening error of curves, also their box growth
constexpr double kCornerDeg = 30;
// Larger gaps asked for by a caller are cut down to this.
constexpr double kMaxGapMm = 1;
// Grid cells the segments may cover before the cells are made coarser.
constexpr std::size_t kMaxGridEntries = 8'000'000;

struct Segment {
  Point a, b;
  bool curve = false;
  int subpath = 0;
  // A curve segment is the chord of its cubic between parameters t0 and t1.
  int cubicId = -1;
  // The whole cubic as drawn, even where only a part of it is sewn; t0 and t1 are parameters on
  // it, not on that part.
  Cubic cubic{};
  double t0 = 0, t1 = 1;
};

// The drawing as straight segments, with the points the graph must know.
struct Drawing {
  std::vector<Segment> segments;
  std::vector<std::pair<Point, int>> starts;   // first point of each sub-path, with the sub-path
  std::vector<std::pair<Point, int>> corners;  // corner anchors, with their sub-path
};

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// One coordinate that is not finite, in an anchor or a handle, rules out the whole sub-path, since
// boxes and grid cells cannot be computed from it.
bool anchorsFinite(const model::Subpath& sub) {
  for (const model::Anchor& a : sub.anchors) {
    if (!finite(a.p) || (a.hIn && !finite(*a.hIn)) || (a.hOut && !finite(*a.hOut))) return false;
  }
  return true;
}

// The slope of (c(t) - p) . c'(t) is |c'|^2 + (c - p) . c'', and the Newton steps in
// parameterThrough and Trace::nearest take c'' from here.
Point secondDerivative(const Cubic& c, double t) {
  return 6 * (1 - t) * (c.p2 - 2 * c.p1 + c.p0) + 6 * t * (c.p3 - 2 * c.p2 + c.p1);
}

// The parameter at which the cubic passes through p (within the merge
// distance): the nearest of 33 samples refined by Newton steps on
// (c(t) - p) . c'(t).
std::optional<double> parameterThrough(const Cubic& c, Point p) {
  // The samples choose the stretch of the curve on which Newton starts, as a cubic can come near p
  // more than once.
  constexpr int kSamples = 32, kNewtonSteps = 16;
  double t = 0, nearest = INFINITY;
  for (int k = 0; k <= kSamples; ++k) {
    const double u = static_cast<double>(k) / kSamples;
    const double d = geometry::distanceSquared(c.at(u), p);
    if (d < nearest) nearest = d, t = u;
  }
  for (int k = 0; k < kNewtonSteps; ++k) {
    const Point q = c.at(t) - p, d1 = c.derivative(t);
    const double slope = geometry::dot(d1, d1) + geometry::dot(q, secondDerivative(c, t));
    // A zero slope would divide by zero. The steps end with the parameter found so far, and the
    // distance test below still decides.
    if (slope == 0) break;
    t = std::clamp(t - geometry::dot(q, d1) / slope, 0.0, 1.0);
  }
  if (geometry::distance(c.at(t), p) > kMergeMm) return std::nullopt;
  return t;
}

// The part of the cubic between parameters a < b.
Cubic subCubic(const Cubic& c, double a, double b) {
  // After the first split the curve covers [0, b], so a lies at a / b of it: the part from 0.25 to
  // 0.5 is the second half of the first half. Since a < b and a > 0 there, the division is
  // defined.
  const Cubic left = b >= 1 ? c : c.split(b).first;
  return a <= 0 ? left : left.split(a / b).second;
}

// The second comparison reads d from its far end, so a curve drawn back over itself counts as the
// same.
bool sameCubic(const Cubic& c, const Cubic& d) {
  const auto near = [](Point x, Point y) { return geometry::distance(x, y) <= kMergeMm; };
  return (near(c.p0, d.p0) && near(c.p1, d.p1) && near(c.p2, d.p2) && near(c.p3, d.p3)) ||
         (near(c.p0, d.p3) && near(c.p1, d.p2) && near(c.p2, d.p1) && near(c.p3, d.p0));
}

// The parameter interval of `later` that runs over `earlier`: found where
// each passes through the other's end points, and kept only when the two
// sub-curves have the same control points.
std::optional<std::pair<double, double>> overlapOn(const Cubic& later, const Cubic& earlier) {
  std::vector<std::pair<double, double>> meets;  // (parameter on later, on earlier)
  // If later is the second half of earlier, drawn the same way, the meetings are (0, 0.5) and (1,
  // 1), the latter twice. That makes the interval [0, 1], and the whole of later is taken out.
  for (double e : {0.0, 1.0}) {
    if (const auto t = parameterThrough(later, earlier.at(e))) meets.emplace_back(*t, e);
    if (const auto t = parameterThrough(earlier, later.at(e))) meets.emplace_back(e, *t);
  }
  if (meets.size() < 2) return std::nullopt;
  const auto [lo, hi] = std::minmax_element(meets.begin(), meets.end());
  // Curves that share just one end can report it twice. Such an interval has no length on one of
  // the curves and is no overlap.
  if (hi->first - lo->first <= 1e-9 || std::abs(hi->second - lo->second) <= 1e-9) return std::nullopt;
  const Cubic mine = subCubic(later, lo->first, hi->first);
  // Drawn the other way, the parameter on earlier falls while that on later rises, so its two ends
  // are put in order before the cut.
  const Cubic theirs = subCubic(earlier, std::min(lo->second, hi->second), std::max(lo->second, hi->second));
  if (!sameCubic(mine, theirs)) return std::nullopt;
  return std::pair(lo->first, hi->first);
}

// Takes [a, b] out of a sorted list of disjoint parameter intervals.
void removeInterval(std::vector<std::pair<double, double>>& kept, double a, double b) {
  // Taking [0.25, 0.5] out of [0, 1] leaves [0, 0.25] and [0.5, 1]. An interval that only touches
  // the removed one is kept whole, and one that lies inside it disappears.
  std::vector<std::pair<double, double>> out;
  for (const auto& [x, y] : kept) {
    if (b <= x || a >= y) {
      out.emplace_back(x, y);
      continue;
    }
    if (a > x) out.emplace_back(x, a);
    if (b < y) out.emplace_back(b, y);
  }
  kept = std::move(out);
}

// A Bézier curve lies within the hull of its control points, so this box holds the curve without
// flattening it.
Bounds hullOf(const Cubic& c) {
  Bounds b;
  for (Point q : {c.p0, c.p1, c.p2, c.p3}) b.add(q);
  return b;
}

// Per cubic, the parameter intervals left once every stretch that runs over
// an earlier cubic is taken out. Pairs are found by a sweep over the hulls.
std::vector<std::vector<std::pair<double, double>>> keptIntervals(const std::vector<Cubic>& cubics) {
  const std::size_t n = cubics.size();
  std::vector<std::vector<std::pair<double, double>>> kept(n, {{0.0, 1.0}});
  std::vector<Bounds> hulls(n);
  std::vector<std::size_t> byLeft(n);
  for (std::size_t i = 0; i < n; ++i) {
    hulls[i] = hullOf(cubics[i]);
    hulls[i].minX -= kMergeMm, hulls[i].minY -= kMergeMm, hulls[i].maxX += kMergeMm, hulls[i].maxY += kMergeMm;
    byLeft[i] = i;
  }
  std::stable_sort(byLeft.begin(), byLeft.end(),
                   [&](std::size_t a, std::size_t b) { return hulls[a].minX < hulls[b].minX; });
  std::vector<std::vector<std::size_t>> earlierOf(n);
  for (std::size_t x = 0; x < n; ++x) {
    // The hulls are sorted by their left edge, so the first one that begins beyond the right edge
    // of hull x ends the search for partners.
    for (std::size_t y = x + 1; y < n && hulls[byLeft[y]].minX <= hulls[byLeft[x]].maxX; ++y) {
      // Drawing order, not sweep order, says which curve is the earlier one and stays.
      const std::size_t a = std::min(byLeft[x], byLeft[y]), b = std::max(byLeft[x], byLeft[y]);
      if (hulls[a].overlaps(hulls[b])) earlierOf[b].push_back(a);
    }
  }
  for (std::size_t later = 0; later < n; ++later) {
    std::sort(earlierOf[later].begin(), earlierOf[later].end());
    // The earlier cubic is compared whole, including stretches already taken out of it, because
    // those run over a cubic that came before it.
    for (std::size_t earlier : earlierOf[later]) {
      if (kept[later].empty()) break;
      if (const auto overlap = overlapOn(cubics[later], cubics[earlier]))
        removeInterval(kept[later], overlap->first, overlap->second);
    }
  }
  return kept;
}

// Flattens c, the part of the segment's cubic between parameters a and b,
// as flattenCubic does, each chord remembering its parameter interval.
void flattenChords(const Cubic& c, double a, double b, int depth, const Segment& curve, std::vector<Segment>& out) {
  constexpr int kMaxDepth = 16;
  // The depth limit bounds one cubic to 2^16 chords even if the flatness test does not pass.
  if (depth >= kMaxDepth || geometry::cubicIsFlat(c, kCurveChordMm)) {
    if (geometry::distance(c.p0, c.p3) <= 0) return;
    Segment chord = curve;
    chord.a = c.p0, chord.b = c.p3, chord.t0 = a, chord.t1 = b;
    out.push_back(chord);
    return;
  }
  const auto [left, right] = c.split(0.5);
  // A split in the middle halves the parameter interval as well, so the chords keep their
  // parameters on the original cubic: [0, 0.5] becomes [0, 0.25] and [0.25, 0.5].
  const double m = (a + b) / 2;
  flattenChords(left, a, m, depth + 1, curve, out);
  flattenChords(right, m, b, depth + 1, curve, out);
}

Drawing drawingOf(const model::Path& path) {
  Drawing d;
  // The segments of each sub-path in order: a straight one, or a cubic's index.
  struct Piece {
    int subpath;
    std::optional<Segment> straight;
    std::size_t cubic = 0;
  };
  // Cubics are gathered in a list of their own so that overlaps can be found across the whole
  // drawing before anything is flattened, while the pieces keep the drawing order for the
  // segments.
  std::vector<Piece> pieces;
  std::vector<Cubic> cubics;
  int subIndex = 0;
  for (const model::Subpath& sub : path.subpaths) {
    const std::size_t n = sub.anchors.size();
    if (n < 2 || !anchorsFinite(sub)) continue;
    // Skipped sub-paths take no number, so the numbers run on without holes.
    const int si = subIndex++;
    d.starts.emplace_back(sub.anchors[0].p, si);
    for (std::size_t c : geometry::cornerAnchors(sub, kCornerDeg)) d.corners.emplace_back(sub.anchors[c].p, si);
    const std::size_t count = sub.closed ? n : n - 1;
    for (std::size_t i = 0; i < count; ++i) {
      const model::Anchor& a = sub.anchors[i];
      const model::Anchor& b = sub.anchors[(i + 1) % n];
      // A piece is straight when neither of the two handles facing each other is set. If it is no
      // longer than the merge distance it is dropped, as its ends would become one node.
      if (!a.hOut && !b.hIn) {
        if (geometry::distance(a.p, b.p) > kMergeMm) pieces.push_back({si, Segment{a.p, b.p, false, si}});
        continue;
      }
      pieces.push_back({si, std::nullopt, cubics.size()});
      cubics.push_back(geometry::segmentCubic(a, b));
    }
  }
  // A curve drawn again over an earlier one (either way, whole or in part,
  // split at other anchors) is sewn once.
  const auto kept = keptIntervals(cubics);
  for (const Piece& piece : pieces) {
    if (piece.straight) {
      d.segments.push_back(*piece.straight);
      continue;
    }
    for (const auto& [a, b] : kept[piece.cubic]) {
      Segment chord;
      chord.curve = true;
      chord.subpath = piece.subpath;
      chord.cubicId = static_cast<int>(piece.cubic);
      chord.cubic = cubics[piece.cubic];
      flattenChords(subCubic(cubics[piece.cubic], a, b), a, b, 0, chord, d.segments);
    }
  }
  return d;
}

// Polylines go in as straight segments without corner anchors, so corners of such a graph come
// from markTurns alone.
Drawing drawingOf(const std::vector<geometry::Polyline>& lines) {
  Drawing d;
  int si = 0;
  for (const geometry::Polyline& line : lines) {
    const std::size_t n = line.points.size();
    if (n < 2 || !std::all_of(line.points.begin(), line.points.end(), finite)) continue;
    d.starts.emplace_back(line.points[0], si);
    const std::size_t count = line.closed ? n : n - 1;
    for (std::size_t i = 0; i < count; ++i) {
      const Point a = line.points[i], b = line.points[(i + 1) % n];
      if (geometry::distance(a, b) > kMergeMm) d.segments.push_back({a, b, false, si});
    }
    ++si;
  }
  return d;
}

Bounds boxOf(const Segment& s) {
  Bounds b;
  b.add(s.a);
  b.add(s.b);
  // A curve can leave its chord by the flattening error, so its box grows by that much. A straight
  // segment's box still grows by the merge distance, so that segments which just touch have boxes
  // that overlap.
  const double grow = s.curve ? kCurveChordMm : kMergeMm;
  b.minX -= grow;
  b.minY -= grow;
  b.maxX += grow;
  b.maxY += grow;
  return b;
}

// Where a segment is cut: parameters along it and the cut points.
struct Cut {
  double t;
  Point p;
};

// Cuts straight segment s at point p when p lies on it and strictly between its ends.
void cutAtPoint(const Segment& s, Point p, std::vector<Cut>& cuts) {
  if (geometry::distanceToSegment(p, s.a, s.b) > kMergeMm) return;
  // The ends are left out because networkOf adds both ends of each segment to its cuts anyway.
  if (geometry::distance(p, s.a) <= kMergeMm || geometry::distance(p, s.b) <= kMergeMm) return;
  cuts.push_back({geometry::projectOnSegment(p, s.a, s.b), p});
}

// A segment as a curve over its parameter interval: its cubic between t0
// and t1, or the straight segment over [0, 1].
struct Trace {
  // The trace refers to the segment and does not copy it, so the segment has to outlive it.
  const Segment& s;
  double lo() const { return s.curve ? s.t0 : 0; }
  double hi() const { return s.curve ? s.t1 : 1; }
  Point at(double u) const { return s.curve ? s.cubic.at(u) : geometry::lerp(s.a, s.b, u); }
  Point derivative(double u) const { return s.curve ? s.cubic.derivative(u) : s.b - s.a; }
  // The parameter of the trace's point nearest to p: 9 samples, then Newton steps.
  double nearest(Point p) const {
    if (!s.curve) return geometry::projectOnSegment(p, s.a, s.b);
    constexpr int kSamples = 8, kNewtonSteps = 8;
    double t = lo(), best = INFINITY;
    for (int k = 0; k <= kSamples; ++k) {
      const double u = lo() + (hi() - lo()) * k / kSamples;
      const double d = geometry::distanceSquared(at(u), p);
      if (d < best) best = d, t = u;
    }
    for (int k = 0; k < kNewtonSteps; ++k) {
      const Point q = at(t) - p, d1 = derivative(t);
      const double slope = geometry::dot(d1, d1) + geometry::dot(q, secondDerivative(s.cubic, t));
      if (slope == 0) break;
      // The clamp holds the parameter within this chord's interval, so the answer lies on this
      // piece even where the rest of the cubic comes nearer.
      t = std::clamp(t - geometry::dot(q, d1) / slope, lo(), hi());
    }
    return t;
  }
  // The chord parameter of the trace parameter u.
  double alongChord(double u) const { return s.curve ? (u - s.t0) / (s.t1 - s.t0) : u; }
};

// Two segments that do not cross come nearest at an end of one of them, so four end distances are
// enough.
double segmentGap(const Segment& s, const Segment& t) {
  if (geometry::segmentSides(s.a, s.b, t.a, t.b).properCrossing()) return 0;
  return std::min({geometry::distanceToSegment(s.a, t.a, t.b), geometry::distanceToSegment(s.b, t.a, t.b),
                   geometry::distanceToSegment(t.a, s.a, s.b), geometry::distanceToSegment(t.b, s.a, s.b)});
}

// Where two traces cross, by Newton steps on P(u) - Q(v) = 0 from a seed;
// nothing where their directions come too close to converge.
std::optional<std::pair<double, double>> crossingFrom(const Trace& P, const Trace& Q, double u, double v) {
  constexpr int kSteps = 32;
  constexpr double kParallel = 1e-3;
  for (int k = 0; k < kSteps; ++k) {
    const Point F = P.at(u) - Q.at(v);
    if (geometry::dot(F, F) <= 1e-26) break;
    const Point dP = P.derivative(u), dQ = Q.derivative(v);
    const double turn = geometry::cross(dP, dQ);
    // The comparison is negated so that a turn that is not a number leaves here too, as does a
    // derivative of zero length.
    if (!(std::abs(turn) > kParallel * std::sqrt(geometry::dot(dP, dP) * geometry::dot(dQ, dQ)))) return std::nullopt;
    // Solves F + dP du - dQ dv = 0 for both steps; the cross product with dQ removes dv, and the
    // one with dP removes du.
    u = std::clamp(u - geometry::cross(F, dQ) / turn, P.lo(), P.hi());
    v = std::clamp(v - geometry::cross(F, dP) / turn, Q.lo(), Q.hi());
  }
  // The clamps or the step limit may have ended the search away from a crossing, so the two points
  // have to agree before the result counts.
  if (geometry::distance(P.at(u), Q.at(v)) > kMergeMm) return std::nullopt;
  return std::pair(u, v);
}

// The pair of points of the two traces that come nearest, by a golden-section
// search along P of the distance to Q: where the two touch along one
// direction, Newton steps on the crossing do not converge.
std::optional<std::pair<double, double>> touchOf(const Trace& P, const Trace& Q) {
  // Each step shrinks the interval to about 0.618 of its length, so 64 steps leave about 4e-14 of
  // it. The search settles on one minimum of the gap.
  constexpr int kSteps = 64;
  const double g = (std::sqrt(5.0) - 1) / 2;
  const auto gap = [&](double u) { return geometry::distanceSquared(P.at(u), Q.at(Q.nearest(P.at(u)))); };
  double lo = P.lo(), hi = P.hi();
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo), f1 = gap(x1), f2 = gap(x2);
  for (int k = 0; k < kSteps; ++k) {
    if (f1 <= f2) {
      // Because of the golden ratio one inner point of the old interval is an inner point of the
      // new one, so a step computes just one new gap.
      hi = x2, x2 = x1, f2 = f1;
      x1 = hi - g * (hi - lo), f1 = gap(x1);
    } else {
      lo = x1, x1 = x2, f1 = f2;
      x2 = lo + g * (hi - lo), f2 = gap(x2);
    }
  }
  double u = (lo + hi) / 2;
  // The inner points do not reach the interval's ends, so these are tried separately. Curves that
  // touch at an end of P are found here.
  for (double end : {P.lo(), P.hi()}) {
    if (gap(end) < gap(u)) u = end;
  }
  const double v = Q.nearest(P.at(u));
  if (geometry::distance(P.at(u), Q.at(v)) > kMergeMm) return std::nullopt;
  return std::pair(u, v);
}

// Cuts two segments of which at least one is a curve where the curves
// themselves cross or touch (not their chords): a crossing from the chords'
// crossing, and the place where they come nearest.
void cutCurves(const std::vector<Segment>& segs, std::size_t i, std::size_t j, std::vector<std::vector<Cut>>& cuts) {
  const Segment& s = segs[i];
  const Segment& t = segs[j];
  // A curve stays within its chord tolerance of its chord.
  if (segmentGap(s, t) > (s.curve ? kCurveChordMm : 0) + (t.curve ? kCurveChordMm : 0) + kMergeMm) return;
  // Neighbouring chords of one cubic meet only at their shared end.
  if (s.cubicId >= 0 && s.cubicId == t.cubicId && (s.t1 == t.t0 || t.t1 == s.t0)) return;
  const Trace P{s}, Q{t};
  std::vector<std::pair<double, double>> meets;
  const geometry::SegmentSides sides = geometry::segmentSides(s.a, s.b, t.a, t.b);
  if (sides.properCrossing()) {
    // The chords' crossing is carried over to the curves as a first guess: halfway along a chord
    // from 0.25 to 0.5 starts at 0.375.
    const double u = P.lo() + (P.hi() - P.lo()) * sides.alongAb(), v = Q.lo() + (Q.hi() - Q.lo()) * sides.alongCd();
    if (const auto m = crossingFrom(P, Q, u, v)) meets.push_back(*m);
  }
  // This is tried after a crossing as well, since curves can meet where their chords do not cross.
  // If it finds the same place again, the check below drops it.
  if (const auto m = touchOf(P, Q)) meets.push_back(*m);
  std::vector<Point> found;
  for (const auto& [u, v] : meets) {
    // Both segments are cut at this one midpoint, so that networkOf gives them the same node
    // although the two curves may differ slightly there.
    const Point p = geometry::lerp(P.at(u), Q.at(v), 0.5);
    if (std::any_of(found.begin(), found.end(), [&](Point q) { return geometry::distance(p, q) <= kMergeMm; }))
      continue;
    found.push_back(p);
    const auto cut = [&](const Segment& seg, double along, std::vector<Cut>& into) {
      // A meeting at a segment's own end needs no cut in it, but the other segment may still be
      // cut there.
      if (geometry::distance(p, seg.a) <= kMergeMm || geometry::distance(p, seg.b) <= kMergeMm) return;
      into.push_back({std::clamp(along, 0.0, 1.0), p});
    };
    cut(s, P.alongChord(u), cuts[i]);
    cut(t, Q.alongChord(v), cuts[j]);
  }
}

void cutPair(const std::vector<Segment>& segs, std::size_t i, std::size_t j, std::vector<std::vector<Cut>>& cuts) {
  const Segment& s = segs[i];
  const Segment& t = segs[j];
  if (s.curve || t.curve) {
    cutCurves(segs, i, j, cuts);
    return;
  }
  const geometry::SegmentSides sides = geometry::segmentSides(s.a, s.b, t.a, t.b);
  if (sides.properCrossing()) {
    // The same point goes into both lists, so the two lines share a node at the crossing.
    const Point p = geometry::lerp(s.a, s.b, sides.alongAb());
    cuts[i].push_back({sides.alongAb(), p});
    cuts[j].push_back({sides.alongCd(), p});
  }
  // Ends on the other segment: T junctions and the ends of collinear overlaps.
  cutAtPoint(s, t.a, cuts[i]);
  cutAtPoint(s, t.b, cuts[i]);
  cutAtPoint(t, s.a, cuts[j]);
  cutAtPoint(t, s.b, cuts[j]);
}

// Finds the crossings of every two segments whose boxes meet, through a
// uniform grid; false when more pairs meet than the budget allows.
bool findCrossings(const std::vector<Segment>& segs, std::size_t budget, std::vector<std::vector<Cut>>& cuts) {
  const std::size_t n = segs.size();
  if (n < 2) return true;
  std::vector<Bounds> boxes(n);
  Bounds all;
  std::vector<double> extents(n);
  for (std::size_t i = 0; i < n; ++i) {
    boxes[i] = boxOf(segs[i]);
    all.add(boxes[i]);
    extents[i] = std::max(boxes[i].width(), boxes[i].height());
  }
  // The median keeps a few very long segments from setting the cell size. This reorders extents,
  // so its entries no longer match the segment numbers.
  std::nth_element(extents.begin(), extents.begin() + static_cast<std::ptrdiff_t>(n / 2), extents.end());
  const double span = std::max(all.width(), all.height());
  // A typical segment covers few cells, and the grid has at most about 2,049 cells a side. In a
  // 200 mm drawing whose median box is 0.05 mm the cell is 200 / 2048, about 0.098 mm.
  double cell = std::max({extents[n / 2], span / 2048, 1e-6});
  std::size_t cols = 0, rows = 0;
  std::vector<std::uint32_t> cellStart, cellItems;
  const auto cellOf = [&](double v, double origin) {
    return static_cast<std::size_t>(std::floor((v - origin) / cell));
  };
  for (;;) {
    cols = cellOf(all.maxX, all.minX) + 1;
    rows = cellOf(all.maxY, all.minY) + 1;
    std::size_t entries = 0;
    for (const Bounds& b : boxes) {
      // Counts the cells a box covers, so a long diagonal segment weighs in with its whole
      // rectangle.
      entries += (cellOf(b.maxX, all.minX) - cellOf(b.minX, all.minX) + 1) *
                 (cellOf(b.maxY, all.minY) - cellOf(b.minY, all.minY) + 1);
    }
    if (entries <= kMaxGridEntries && cols * rows <= kMaxGridEntries) break;
    // Coarser cells hold more segments and cost more box tests, but they keep the memory within
    // bounds.
    cell *= 2;
  }
  // Counting sort of the segments into their cells (index order inside each).
  cellStart.assign(cols * rows + 1, 0);
  const auto eachCell = [&](const Bounds& b, auto visit) {
    for (std::size_t y = cellOf(b.minY, all.minY); y <= cellOf(b.maxY, all.minY); ++y) {
      for (std::size_t x = cellOf(b.minX, all.minX); x <= cellOf(b.maxX, all.minX); ++x) visit(y * cols + x);
    }
  };
  // Counts are stored one place further on, so that the running sum turns them into start
  // positions: cells with 2, 0 and 3 segments give 0, 2, 2, 5.
  for (const Bounds& b : boxes) eachCell(b, [&](std::size_t c) { ++cellStart[c + 1]; });
  for (std::size_t c = 0; c < cols * rows; ++c) cellStart[c + 1] += cellStart[c];
  cellItems.resize(cellStart.back());
  // A second copy of the starts moves forward as the cells are filled, so cellStart itself stays
  // valid for reading.
  std::vector<std::uint32_t> fill(cellStart.begin(), cellStart.end() - 1);
  for (std::size_t i = 0; i < n; ++i)
    eachCell(boxes[i], [&](std::size_t c) { cellItems[fill[c]++] = static_cast<std::uint32_t>(i); });

  std::size_t tested = 0;
  for (std::size_t c = 0; c < cols * rows; ++c) {
    const std::size_t cx = c % cols, cy = c / cols;
    for (std::uint32_t a = cellStart[c]; a < cellStart[c + 1]; ++a) {
      for (std::uint32_t b = a + 1; b < cellStart[c + 1]; ++b) {
        const std::size_t i = cellItems[a], j = cellItems[b];
        if (!boxes[i].overlaps(boxes[j])) continue;
        // Each pair is tested once: in the cell where the boxes' overlap begins.
        const double ox = std::max(boxes[i].minX, boxes[j].minX), oy = std::max(boxes[i].minY, boxes[j].minY);
        if (cellOf(ox, all.minX) != cx || cellOf(oy, all.minY) != cy) continue;
        // Only pairs with overlapping boxes use up the budget. Stopping here leaves cuts partly
        // filled, and summaryOf clears them.
        if (++tested > budget) return false;
        cutPair(segs, i, j, cuts);
      }
    }
  }
  return true;
}

struct Edge {
  int a, b;
  bool connector = false;
};

// Points merged within 1e-7 mm into nodes; with perSubpath, points of
// different sub-paths stay apart.
class NodeTable {
 public:
  explicit NodeTable(bool perSubpath) : perSubpath_(perSubpath) {}

  int find(Point p, int subpath) const {
    const std::int64_t cx = cellOf(p.x), cy = cellOf(p.y);
    // Only cells within the merge distance of the point can hold a match.
    const auto reach = [](double v, std::int64_t c, std::int64_t& lo, std::int64_t& hi) {
      lo = cellOf(v - kMergeMm) - c;
      hi = cellOf(v + kMergeMm) - c;
    };
    std::int64_t x0, x1, y0, y1;
    reach(p.x, cx, x0, x1);
    reach(p.y, cy, y0, y1);
    int best = -1;
    for (std::int64_t dy = y0; dy <= y1; ++dy) {
      for (std::int64_t dx = x0; dx <= x1; ++dx) {
        const auto it = cells_.find(key(cx + dx, cy + dy, subpath));
        if (it == cells_.end()) continue;
        for (int node : it->second) {
          // The lowest node number wins when several lie within reach, so the result does not
          // depend on the order in which cells are looked at.
          if (geometry::distance(points[static_cast<std::size_t>(node)], p) <= kMergeMm && (best < 0 || node < best))
            best = node;
        }
      }
    }
    return best;
  }

  // A node keeps the position of the first point that made it; later points within the merge
  // distance take its number but do not move it.
  int add(Point p, int subpath) {
    const int found = find(p, subpath);
    if (found >= 0) return found;
    const int node = static_cast<int>(points.size());
    points.push_back(p);
    cells_[key(cellOf(p.x), cellOf(p.y), subpath)].push_back(node);
    return node;
  }

  std::vector<Point> points;

 private:
  struct Key {
    std::int64_t x, y;
    int sub;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::int64_t>()(k.x * 73856093 ^ k.y * 19349663 ^ static_cast<std::int64_t>(k.sub) * 83492791);
    }
  };
  // A cell is ten times as wide as the merge distance, so the reach around a point touches at most
  // two cells per axis, four in all.
  static std::int64_t cellOf(double v) { return static_cast<std::int64_t>(std::floor(v / 1e-6)); }
  // Without perSubpath each key has sub-path 0, which lets different sub-paths share nodes where
  // they cross.
  Key key(std::int64_t x, std::int64_t y, int subpath) const { return {x, y, perSubpath_ ? subpath : 0}; }

  bool perSubpath_;
  // Only looked up, never iterated, so its order reaches no output.
  std::unordered_map<Key, std::vector<int>, KeyHash> cells_;
};

struct Network {
  // isStart and isCorner run parallel to nodes, so code that appends a node has to extend both.
  std::vector<Point> nodes;
  std::vector<Edge> edges;
  std::vector<char> isStart;
  std::vector<char> isCorner;
  // The chains are recorded before connectors are added, so nodes that addConnectors puts inside
  // an edge do not appear in them.
  std::vector<std::vector<int>> lineNodes;
};

// The length of a node's list is its degree. The lists hold edge indices, so they have to be built
// anew once the edges change.
std::vector<std::vector<int>> incidence(const Network& net) {
  std::vector<std::vector<int>> inc(net.nodes.size());
  for (std::size_t e = 0; e < net.edges.size(); ++e) {
    inc[static_cast<std::size_t>(net.edges[e].a)].push_back(static_cast<int>(e));
    inc[static_cast<std::size_t>(net.edges[e].b)].push_back(static_cast<int>(e));
  }
  return inc;
}

Network networkOf(const Drawing& d, const std::vector<std::vector<Cut>>& cuts, bool perSubpath) {
  NodeTable table(perSubpath);
  Network net;
  // Only looked up, never iterated.
  std::unordered_set<std::uint64_t> joined;
  std::vector<int> chain;
  for (std::size_t i = 0; i < d.segments.size(); ++i) {
    const Segment& s = d.segments[i];
    std::vector<Cut> c = cuts[i];
    c.push_back({0, s.a});
    c.push_back({1, s.b});
    std::stable_sort(c.begin(), c.end(), [](const Cut& x, const Cut& y) { return x.t < y.t; });
    chain.clear();
    for (const Cut& cut : c) chain.push_back(table.add(cut.p, s.subpath));
    // A new chain begins when the sub-path number changes, which relies on the segments of a
    // sub-path standing together.
    if (i == 0 || d.segments[i - 1].subpath != s.subpath) net.lineNodes.emplace_back();
    for (int node : chain) {
      // The end of one segment is the start of the next, so a node that repeats the last one is
      // left out.
      if (net.lineNodes.back().empty() || net.lineNodes.back().back() != node) net.lineNodes.back().push_back(node);
    }
    for (std::size_t k = 1; k < chain.size(); ++k) {
      const int u = chain[k - 1], v = chain[k];
      if (u == v) continue;
      // The smaller node goes into the upper half, so an edge from 3 to 7 and one from 7 to 3 have
      // the same key.
      const auto pair = (static_cast<std::uint64_t>(std::min(u, v)) << 32) | static_cast<std::uint32_t>(std::max(u, v));
      // Straight lines over [0, 10] and [5, 15] are both cut into a piece from 5 to 10. The second
      // such piece finds its pair already joined, so the shared stretch stays one edge.
      if (!joined.insert(pair).second) continue;
      net.edges.push_back({u, v, false});
    }
  }
  net.nodes = table.points;
  net.isStart.assign(net.nodes.size(), 0);
  net.isCorner.assign(net.nodes.size(), 0);
  for (const auto& [p, sub] : d.starts) {
    // There may be no node at a start whose segments were dropped, and find then returns -1.
    if (const int n = table.find(p, sub); n >= 0) net.isStart[static_cast<std::size_t>(n)] = 1;
  }
  for (const auto& [p, sub] : d.corners) {
    if (const int n = table.find(p, sub); n >= 0) net.isCorner[static_cast<std::size_t>(n)] = 1;
  }
  return net;
}

int otherEnd(const Edge& e, int node) { return e.a == node ? e.b : e.a; }

// Degree-2 nodes where the line turns by more than the corner angle.
void markTurns(Network& net) {
  const auto inc = incidence(net);
  for (std::size_t v = 0; v < net.nodes.size(); ++v) {
    // Ends and junctions have no single turn to measure. Connectors have to be in place by now, as
    // they change which nodes have two edges.
    if (inc[v].size() != 2) continue;
    const int node = static_cast<int>(v);
    const Point p = net.nodes[v];
    const Point in =
        p - net.nodes[static_cast<std::size_t>(otherEnd(net.edges[static_cast<std::size_t>(inc[v][0])], node))];
    const Point out =
        net.nodes[static_cast<std::size_t>(otherEnd(net.edges[static_cast<std::size_t>(inc[v][1])], node))] - p;
    if (geometry::turnDegrees(in, out) > kCornerDeg) net.isCorner[v] = 1;
  }
}

// Bridges line ends to the nearest line within the gap.
void addConnectors(Network& net, double gap) {
  // These lists and the segments below describe the edges before any connector, and the loops keep
  // to that state until the edges are rebuilt at the end.
  const auto inc = incidence(net);
  const std::size_t nodeCount = net.nodes.size();
  geometry::DisjointSets parts(nodeCount);
  for (const Edge& e : net.edges) parts.unite(e.a, e.b);
  std::vector<geometry::Segment> segs;
  for (const Edge& e : net.edges)
    segs.push_back({net.nodes[static_cast<std::size_t>(e.a)], net.nodes[static_cast<std::size_t>(e.b)]});
  const geometry::BoxTree tree(segs);

  struct Candidate {
    double distance;
    int node;
    int edge;
    Point point;
    int target;  // the node the connector ends at, -1 for a point inside the edge
  };
  std::vector<Candidate> candidates;
  for (std::size_t v = 0; v < nodeCount; ++v) {
    // Only line ends look for a bridge, and an end proposes at most one, to the nearest edge that
    // qualifies.
    if (inc[v].size() != 1) continue;
    const int node = static_cast<int>(v);
    const Point p = net.nodes[v];
    Bounds box;
    box.add(p);
    box.minX -= gap;
    box.minY -= gap;
    box.maxX += gap;
    box.maxY += gap;
    std::optional<Candidate> best;
    tree.overlapping(box, [&](std::uint32_t ei) {
      const Edge& e = net.edges[ei];
      if (e.a == node || e.b == node) return;
      Point q;
      const double d = geometry::segmentPointDistance(segs[ei], p, &q);
      if (d > gap) return;
      int target = -1;
      if (geometry::distance(q, segs[ei].a) <= kMergeMm) target = e.a;
      else if (geometry::distance(q, segs[ei].b) <= kMergeMm) target = e.b;
      // A foot within the merge distance of an edge's end is moved onto that node, so the edge is
      // not split right beside it.
      if (target >= 0) q = net.nodes[static_cast<std::size_t>(target)];
      // Within one figure a gap is bridged only between two line ends.
      if (parts.find(e.a) == parts.find(node) && (target < 0 || inc[static_cast<std::size_t>(target)].size() != 1))
        return;
      const int edge = static_cast<int>(ei);
      // Distances within the merge distance count as equal and the lower edge number wins, so near
      // ties do not hang on the order of the tree's visits.
      if (!best || d < best->distance - kMergeMm || (d <= best->distance + kMergeMm && edge < best->edge)) {
        best = Candidate{d, node, edge, q, target};
      }
    });
    if (best) candidates.push_back(*best);
  }
  // Short bridges are made first, since a bridge uses up its ends and may make longer ones
  // needless.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
    if (x.distance != y.distance) return x.distance < y.distance;
    if (x.node != y.node) return x.node < y.node;
    return x.edge < y.edge;
  });

  std::vector<char> used(nodeCount, 0);
  std::vector<std::vector<std::pair<double, int>>> splits(net.edges.size());
  std::vector<Edge> connectors;
  for (const Candidate& c : candidates) {
    // Two ends that face each other propose the same bridge from both sides. The first one marks
    // both as used, and the second stops here.
    if (used[static_cast<std::size_t>(c.node)]) continue;
    const Edge& e = net.edges[static_cast<std::size_t>(c.edge)];
    // Asked again because bridges made earlier in this loop may have united the two parts since
    // the candidates were gathered.
    const bool joinsParts = parts.find(c.node) != parts.find(e.a);
    const bool freeEnd = c.target >= 0 && !used[static_cast<std::size_t>(c.target)] &&
                         inc[static_cast<std::size_t>(c.target)].size() == 1;
    if (!joinsParts && !freeEnd) continue;
    int target = c.target;
    if (target < 0) {
      target = static_cast<int>(net.nodes.size());
      net.nodes.push_back(c.point);
      net.isStart.push_back(0);
      net.isCorner.push_back(0);
      // The new node's number has to be valid in used too, as the target is marked a few lines on.
      used.push_back(0);
      splits[static_cast<std::size_t>(c.edge)].push_back(
          {geometry::projectOnSegment(c.point, segs[static_cast<std::size_t>(c.edge)].a,
                                      segs[static_cast<std::size_t>(c.edge)].b),
           target});
    }
    used[static_cast<std::size_t>(c.node)] = 1;
    used[static_cast<std::size_t>(target)] = 1;
    // A new node is not known to parts, so the edge's end a stands for the line that was reached.
    parts.unite(c.node, e.a);
    connectors.push_back({c.node, target, true});
  }
  if (connectors.empty()) return;
  std::vector<Edge> edges;
  for (std::size_t ei = 0; ei < net.edges.size(); ++ei) {
    auto& cut = splits[ei];
    if (cut.empty()) {
      edges.push_back(net.edges[ei]);
      continue;
    }
    // Several connectors can land on one edge. If n lies at 0.3 and m at 0.7 of the edge from A to
    // B, it becomes A to n, n to m and m to B.
    std::stable_sort(cut.begin(), cut.end());
    int prev = net.edges[ei].a;
    for (const auto& [t, node] : cut) {
      edges.push_back({prev, node, false});
      prev = node;
    }
    edges.push_back({prev, net.edges[ei].b, false});
  }
  edges.insert(edges.end(), connectors.begin(), connectors.end());
  net.edges = std::move(edges);
}

std::vector<RedworkSection> sectionsOf(const Network& net) {
  const auto inc = incidence(net);
  const std::size_t n = net.nodes.size();
  std::vector<char> breaks(n, 0);
  for (std::size_t v = 0; v < n; ++v) {
    // Sections end at sub-path starts, line ends, junctions and where a connector meets drawn
    // line, so a section is either wholly connector or has none. A corner does not end a section;
    // it is listed in it.
    breaks[v] = net.isStart[v] || inc[v].size() != 2 ||
                (inc[v].size() == 2 && net.edges[static_cast<std::size_t>(inc[v][0])].connector !=
                                           net.edges[static_cast<std::size_t>(inc[v][1])].connector);
  }
  std::vector<char> visited(net.edges.size(), 0);
  std::vector<RedworkSection> sections;
  sections.reserve(net.edges.size());
  // Follows the line from a node until a break node or its own beginning, marking the edges it
  // takes. The first point is stored before the loop, so points and nodePath stay of equal length.
  const auto walk = [&](int from, int firstEdge) {
    RedworkSection s;
    s.from = from;
    s.connector = net.edges[static_cast<std::size_t>(firstEdge)].connector;
    s.points.push_back(net.nodes[static_cast<std::size_t>(from)]);
    s.nodePath.push_back(from);
    int node = from, edge = firstEdge;
    for (;;) {
      visited[static_cast<std::size_t>(edge)] = 1;
      node = otherEnd(net.edges[static_cast<std::size_t>(edge)], node);
      s.points.push_back(net.nodes[static_cast<std::size_t>(node)]);
      s.nodePath.push_back(node);
      if (breaks[static_cast<std::size_t>(node)] || node == from) break;
      if (net.isCorner[static_cast<std::size_t>(node)]) s.corners.push_back(net.nodes[static_cast<std::size_t>(node)]);
      const auto& two = inc[static_cast<std::size_t>(node)];
      // The node is no break, so it has exactly two edges, and the way on is the one we did not
      // arrive by.
      const int next = two[0] == edge ? two[1] : two[0];
      if (visited[static_cast<std::size_t>(next)]) break;
      edge = next;
    }
    s.to = node;
    // The loop stops on returning to the first node before it looks for a corner there, so a
    // ring's corner at its beginning is added here.
    if (s.closed() && net.isCorner[static_cast<std::size_t>(from)]) s.corners.push_back(s.points.front());
    sections.push_back(std::move(s));
  };
  // Break nodes go first. A walk begun in the middle of a run would stop at one end of it and
  // split the run into two sections.
  for (std::size_t v = 0; v < n; ++v) {
    if (!breaks[v]) continue;
    for (int e : inc[v]) {
      if (!visited[static_cast<std::size_t>(e)]) walk(static_cast<int>(v), e);
    }
  }
  // What is left are cycles through degree-2 nodes only.
  for (std::size_t e = 0; e < net.edges.size(); ++e) {
    if (!visited[e]) walk(net.edges[e].a, static_cast<int>(e));
  }
  return sections;
}

// Each section once each way: one Hierholzer walk per figure.
std::vector<RedworkRoute> routesOf(const Network& net, const std::vector<RedworkSection>& sections) {
  // Each section is listed once in each direction, so a node has as many ways out as in and a
  // closed walk exists without pairing. A single line from A to B gives two steps, out and back.
  std::vector<std::vector<RouteStep>> out(net.nodes.size());
  for (std::size_t s = 0; s < sections.size(); ++s) {
    out[static_cast<std::size_t>(sections[s].from)].push_back({static_cast<int>(s), false});
    out[static_cast<std::size_t>(sections[s].to)].push_back({static_cast<int>(s), true});
  }
  std::vector<std::array<char, 2>> used(sections.size(), {0, 0});
  std::vector<std::size_t> next(net.nodes.size(), 0);
  const auto unused = [&](int node) {
    auto& k = next[static_cast<std::size_t>(node)];
    const auto& list = out[static_cast<std::size_t>(node)];
    while (k < list.size() && used[static_cast<std::size_t>(list[k].section)][list[k].reversed]) ++k;
    return k < list.size();
  };
  std::vector<RedworkRoute> routes;
  const auto walkFrom = [&](int start) {
    // A figure already walked from another of its nodes has no unused step here, so no second
    // route is made for it.
    if (!unused(start)) return;
    RedworkRoute route;
    route.start = start;
    // The first entry stands for the start itself; its section of -1 keeps it out of the steps.
    std::vector<std::pair<int, RouteStep>> stack{{start, {-1, false}}};
    while (!stack.empty()) {
      const int v = stack.back().first;
      // Goes on while the node has an unused step, otherwise backs up and records the step that
      // led here. Side trips found while backing up fall into place, and the steps come out in
      // reverse.
      if (unused(v)) {
        const RouteStep step = out[static_cast<std::size_t>(v)][next[static_cast<std::size_t>(v)]];
        used[static_cast<std::size_t>(step.section)][step.reversed] = 1;
        const RedworkSection& s = sections[static_cast<std::size_t>(step.section)];
        stack.push_back({step.reversed ? s.from : s.to, step});
      } else {
        if (stack.back().second.section >= 0) route.steps.push_back(stack.back().second);
        stack.pop_back();
      }
    }
    std::reverse(route.steps.begin(), route.steps.end());
    for (const RouteStep& step : route.steps) {
      const auto& pts = sections[static_cast<std::size_t>(step.section)].points;
      // The first point of a step is the last one of the step before, so it is skipped from the
      // second step on.
      const std::size_t skip = route.points.empty() ? 0 : 1;
      if (step.reversed)
        route.points.insert(route.points.end(), pts.rbegin() + static_cast<std::ptrdiff_t>(skip), pts.rend());
      else route.points.insert(route.points.end(), pts.begin() + static_cast<std::ptrdiff_t>(skip), pts.end());
    }
    routes.push_back(std::move(route));
  };
  // Starts drawn by the user of the path come first, so a figure's route begins at a sub-path's
  // first point if it has one. The loop after this one picks up figures without a start node.
  for (std::size_t v = 0; v < net.nodes.size(); ++v) {
    if (net.isStart[v]) walkFrom(static_cast<int>(v));
  }
  for (const RedworkSection& s : sections) walkFrom(s.from);
  return routes;
}

RedworkSummary summaryOf(const Drawing& d, double gap, const RedworkGraphOptions& options) {
  std::vector<std::vector<Cut>> cuts(d.segments.size());
  const bool found = findCrossings(d.segments, options.crossingBudget, cuts);
  if (!found) {
    // A drawing cut in some places and not in others would depend on where the search stopped, so
    // the cuts found so far are thrown away.
    for (auto& c : cuts) c.clear();
  }
  // Without cuts the sub-paths must not share nodes either, so they are kept apart and no
  // connectors are made.
  Network net = networkOf(d, cuts, !found);
  if (found && gap > 0) addConnectors(net, gap);
  markTurns(net);

  RedworkSummary g;
  g.crossingBudgetExhausted = !found;
  g.sections = sectionsOf(net);
  g.components = routesOf(net, g.sections);
  g.nodes = std::move(net.nodes);
  g.lineNodes = std::move(net.lineNodes);
  for (const RedworkSection& s : g.sections) {
    const double len = geometry::polylineLength(s.points, false);
    if (s.connector) g.connectors.push_back(s.points);
    else g.sourceLengthMm += len;
    // The route takes each section twice, so 10 mm of line make 20 mm of route. Connectors count
    // in the route length but not in the source length.
    g.routeLengthMm += 2 * len;
  }
  for (const RedworkRoute& r : g.components) g.starts.push_back(g.nodes[static_cast<std::size_t>(r.start)]);
  // Three routes need two jumps between them; the max keeps an empty drawing at 0 instead of -1.
  g.jumpCount = std::max(0, static_cast<int>(g.components.size()) - 1);
  return g;
}

}  // namespace

RedworkSummary redworkGraph(const model::Path& path, double gapMm, const RedworkGraphOptions& options) {
  // Returns a copy of the cached graph; sharedRedworkGraph hands out the same one without copying.
  return *sharedRedworkGraph(path, gapMm, options);
}

std::shared_ptr<const RedworkSummary> sharedRedworkGraph(const model::Path& path, double gapMm,
                                                         const RedworkGraphOptions& options) {
  static geometry::SharedWeightedCache<std::shared_ptr<const RedworkSummary>> cache(64, 32u << 20);
  // The gap is brought into range before it enters the key, so gaps of 1 and 5 mm share one entry.
  // One that is not finite counts as no gap.
  const double gap = std::isfinite(gapMm) ? std::clamp(gapMm, 0.0, kMaxGapMm) : 0.0;
  // The budget belongs in the key because the same path can come out cut under one budget and
  // uncut under a smaller one.
  const std::string key =
      geometry::pathKey(path) + "#" + num::numberToText(gap) + "|" + std::to_string(options.crossingBudget);
  if (const auto* hit = cache.find(key)) return *hit;
  auto graph = std::make_shared<const RedworkSummary>(summaryOf(drawingOf(path), gap, options));
  // A rough weight for the cache, counted from nodes, points and steps, not the exact memory.
  std::size_t bytes = 16 * graph->nodes.size();
  for (const RedworkSection& s : graph->sections) bytes += 64 + 20 * s.points.size();
  for (const RedworkRoute& r : graph->components) bytes += 8 * r.steps.size() + 16 * r.points.size();
  cache.insert(key, graph, bytes);
  return graph;
}

// Builds the graph anew on each call, without the cache and without bridging gaps.
RedworkSummary redworkGraphOfLines(const std::vector<geometry::Polyline>& lines, const RedworkGraphOptions& options) {
  return summaryOf(drawingOf(lines), 0, options);
}

}  // namespace engine::stitch::redwork
