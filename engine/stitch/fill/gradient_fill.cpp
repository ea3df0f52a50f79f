/*
 * Splits a fill between two gradient parts and sews one of them as a few long runs of stitches.
 * The cut falls at a different place within the band from row to row, set by the row's number and
 * a seed that both parts must share for their cuts to match. Straight rows go through
 * gradientRowFill, which splits them, asks evenGradientDensity for filler rows and sews with
 * sewGradientRows; ready-made runs go through evenGuideGradient and splitGradientRuns. Both routes
 * finish in orderGradientRuns, which shortens the travel between runs. Evening works by trial:
 * planFillers has both parts sewn with and without fillers and compares the thread per bin.
 */
#include "engine/stitch/fill/gradient_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>

#include "engine/formats/text_bytes.h"
#include "engine/geometry/affine.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"

namespace engine::stitch::fill {

namespace {

using geometry::distance;
using geometry::dot;
using geometry::Line;
using geometry::Point;
using geometry::Rings;

// Multiples of this number, taken modulo 1, spread evenly over 0 to 1 without repeating, so
// neighbouring rows get well separated values.
constexpr double kGolden = 0.6180339887498949;
constexpr double kPlastic = 0.7548776662;
// turnMargin draws from 0.15 up to, but not including, 0.35 mm, so that the turns do not line up
// along the band's edge.
constexpr double kMarginBaseMm = 0.15;
constexpr double kMarginSpanMm = 0.2;
// Shared by the whole of one sewGradientRows call. Once it is used up no more overlaps are found,
// and each remaining row piece starts a branch of its own.
constexpr long kMaxPairChecks = 250000;
constexpr double kRetraceMm = 6;
constexpr double kFarStepMm = 8;
// Large against ordinary distances, so the order with fewer steps beyond 8 mm wins before total
// distance counts.
constexpr double kFarStepCost = 1000;
// Bounds the retrace search over one whole ordering. Past it the cost falls back to the plain
// distance, which changes the order chosen but not the stitches of the runs.
constexpr long kMaxPointVisits = 2000000;
constexpr double kInsideMarginMm = 0.05;
constexpr std::size_t kKeptSewings = 4;

// Rounds down rather than towards zero, so a negative x also lands in 0 to 1: -0.25 gives 0.75.
double frac(double x) { return x - std::floor(x); }
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Equal steps of at most L from a to b, without a.
void stepTo(Line& out, Point b, double L) {
  // A copy, not a reference: the push_back calls below may move the line's storage. The line must
  // already hold its starting point.
  const Point a = out.back();
  const double d = distance(a, b);
  // Coinciding points add nothing, so no zero-length stitch arises; the negated test also catches
  // a NaN distance.
  if (!(d > 0)) return;
  // Rounding up keeps each step within L: 7 mm at L = 3 gives 3 steps of 2.33 mm.
  const int n = std::max(1, static_cast<int>(std::ceil(d / L)));
  for (int k = 1; k <= n; ++k) out.push_back(geometry::lerp(a, b, double(k) / n));
}

// The cost of going from the end of a run to q: the distance from its last
// point, or from a point it can be retraced to within 6 mm.
class RetraceCost {
 public:
  // Scans the run only when the direct way is over 6 mm. With the end 20 mm from q but an earlier
  // point 2 mm from it, the cost is 2; if no point comes within 6 mm it stays 20.
  double operator()(const Line& run, Point q) {
    const double direct = distance(run.back(), q);
    if (direct <= kRetraceMm || visits_ > kMaxPointVisits) return direct;
    // Counted in points, not calls, since the scan's time grows with the length of the run.
    visits_ += static_cast<long>(run.size());
    double nearest = INFINITY;
    for (const Point p : run) nearest = std::min(nearest, distance(p, q));
    return nearest <= kRetraceMm ? nearest : direct;
  }

 private:
  long visits_ = 0;
};

}  // namespace

// An explicit seed is used as given. Otherwise colour, position and width are hashed, so the two
// parts of one gradient, computed separately, reach the same seed as long as these three agree.
double gradientSeed(const GradientParams& g) {
  if (g.seed) return *g.seed;
  const std::string text = g.colorId + ":" + num::numberToText(g.position) + ":" + num::numberToText(g.width);
  const std::string units = formats::utf16be(text);
  // FNV-1a with its usual 32-bit offset and prime, but fed one 16-bit unit at a time instead of
  // one byte. The unsigned arithmetic wraps by design of the hash.
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
    // The high byte comes first. The casts to unsigned bytes keep a negative char from spreading
    // its sign over the upper bits.
    const std::uint32_t unit = (static_cast<std::uint8_t>(units[i]) << 8) | static_cast<std::uint8_t>(units[i + 1]);
    h ^= unit;
    h *= 16777619u;
  }
  // Dividing by 2^32 brings the hash into 0 up to, but not including, 1.
  return h / 4294967296.0;
}

// Where in the band row k is cut, as a share from 0 to below 1. With seed 0, rows 0, 1 and 2 get
// about 0.118, 0.736 and 0.354, so consecutive cuts lie far apart.
double boundaryShare(int k, double seed) { return frac(0.5 + (k + 1) * kGolden + seed * kPlastic); }
// Depends on the row number and seed alone, so repeated trial sewings of the same rows turn at the
// same places.
double turnMargin(int k, double seed) { return kMarginBaseMm + frac((k + 1) * kGolden + seed) * kMarginSpanMm; }

// Works in a coordinate where part 1 lies low, then mirrors the pieces back. For an extent of 0 to
// 100, position 0.5, width 0.4, row 0 and seed 0, the band is 30 to 70 and the cut 34.72; with 2
// mm overlap part 1 ends at 35.72 and part 2 begins at 33.72.
RowSplit splitGradientRow(double x0, double x1, int row, double low, double high, const GradientParams& g) {
  RowSplit out;
  // Without an extent there is no place to cut, so the row goes whole to part 1.
  if (!(high > low)) {
    out.part1.push_back({x0, x1});
    return out;
  }
  // Its own inverse, so the same function leads into the mirrored coordinate and back out.
  const auto mirror = [&](double x) { return g.reversed ? low + high - x : x; };
  double a = mirror(x0), b = mirror(x1);
  // Mirroring swaps the ends; the clipping in keep needs a below b.
  if (a > b) std::swap(a, b);
  const double m = low + clamp01(g.position - g.width / 2) * (high - low);
  const double p = low + clamp01(g.position + g.width / 2) * (high - low);
  // A band without width puts the cut at m for each row: a hard edge.
  const double y = p <= m ? m : m + boundaryShare(row, gradientSeed(g)) * (p - m);
  const double o = g.overlapMm;
  const auto keep = [&](std::vector<Span>& into, double from, double to) {
    from = std::max(from, a);
    to = std::min(to, b);
    // Drops pieces too short to sew, including negative lengths where the row does not reach this
    // side of the cut.
    if (to - from < kMinGradientPieceMm) return;
    const double u = mirror(from), v = mirror(to);
    into.push_back({std::min(u, v), std::max(u, v)});
  };
  keep(out.part1, a, y + o / 2);
  keep(out.part2, y - o / 2, b);
  // A row too short to leave a piece on either side goes whole to the side its middle lies on, so
  // that no row is lost.
  if (out.part1.empty() && out.part2.empty()) ((a + b) / 2 <= y ? out.part1 : out.part2).push_back({x0, x1});
  return out;
}

std::vector<Line> sewGradientRows(std::vector<RowSegment> rows, bool atLowSide, double seed, double stitchLen,
                                  const RowStitcher& stitcher, double boundary, const InsideTest& inside) {
  // A floor on the stitch length, which keeps a zero or tiny setting from producing huge numbers
  // of stitches.
  const double L = std::max(0.3, stitchLen);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const RowSegment& a, const RowSegment& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
  // Branches: pieces matched to the pieces of the row group before by overlap.
  struct Placed {
    RowSegment seg;
    bool firstInGroup = true;
  };
  std::vector<std::vector<Placed>> branches;
  // Holds just the branches that received a piece in the row group before; a branch skipped by one
  // group cannot be continued later.
  std::vector<std::pair<std::size_t, RowSegment>> open;  // branch, its last piece
  long checks = 0;
  for (std::size_t start = 0; start < rows.size();) {
    // A group is the pieces at exactly the same height, adjacent after the sort.
    std::size_t end = start;
    while (end < rows.size() && rows[end].y == rows[start].y) ++end;
    struct Candidate {
      double overlap;
      std::size_t branch, piece;
    };
    std::vector<Candidate> candidates;
    for (std::size_t b = 0; b < open.size(); ++b) {
      for (std::size_t k = start; k < end && checks < kMaxPairChecks; ++k, ++checks) {
        // Zero counts as overlap: pieces 0 to 10 and 10 to 20 touch and may be joined.
        const double overlap = std::min(open[b].second.x1, rows[k].x1) - std::max(open[b].second.x0, rows[k].x0);
        if (overlap >= 0) candidates.push_back({overlap, b, k});
      }
    }
    // Largest overlap first, as the swapped operands show; ties go by branch and then piece, which
    // makes the result repeatable.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
      return std::tie(y.overlap, x.branch, x.piece) < std::tie(x.overlap, y.branch, y.piece);
    });
    std::vector<bool> branchUsed(open.size(), false), pieceUsed(end - start, false);
    std::vector<std::pair<std::size_t, RowSegment>> next;
    // Takes pairs greedily, one piece per branch and one branch per piece. Where a shape forks,
    // the branch follows the piece with the larger overlap and the other piece opens a new branch
    // below.
    for (const Candidate& c : candidates) {
      if (branchUsed[c.branch] || pieceUsed[c.piece - start]) continue;
      branchUsed[c.branch] = pieceUsed[c.piece - start] = true;
      branches[open[c.branch].first].push_back({rows[c.piece], c.piece == start});
      next.push_back({open[c.branch].first, rows[c.piece]});
    }
    for (std::size_t k = start; k < end; ++k) {
      if (pieceUsed[k - start]) continue;
      branches.push_back({{rows[k], k == start}});
      next.push_back({branches.size() - 1, rows[k]});
    }
    // Replacing the list, rather than adding to it, is what closes the branches that found no
    // piece here.
    open = std::move(next);
    start = end;
  }

  std::vector<Line> runs;
  for (const auto& branch : branches) {
    Line current;
    const auto startRun = [&]() {
      // A single point makes no stitch, so such a run is dropped.
      if (current.size() >= 2) runs.push_back(std::move(current));
      current.clear();
    };
    for (std::size_t i = 0; i < branch.size(); ++i) {
      const RowSegment& seg = branch[i].seg;
      const bool overlapsPrevious =
          i > 0 && std::min(seg.x1, branch[i - 1].seg.x1) - std::max(seg.x0, branch[i - 1].seg.x0) >= 0;
      if (current.empty() || !branch[i].firstInGroup || !overlapsPrevious) {
        // Read before startRun, which moves the current line away. The new run then begins at the
        // row end nearer to where the needle stopped.
        const Point at = current.empty() ? Point{seg.x0, seg.y} : current.back();
        startRun();
        const bool fromLow = std::fabs(at.x - seg.x0) <= std::fabs(at.x - seg.x1);
        current = stitcher(seg, fromLow ? seg.x0 : seg.x1, fromLow ? seg.x1 : seg.x0);
        continue;
      }
      // A turn: from the end of the previous row to the new one, pulled back from the boundary.
      const RowSegment& prev = branch[i - 1].seg;
      const Point cur = current.back();
      // Which end of the previous row the needle stands at; the turn is made at that same side of
      // the new row.
      const bool highSide = std::fabs(cur.x - prev.x1) <= std::fabs(cur.x - prev.x0);
      // The overlap of both rows. A turn within it has thread of both rows to run along.
      const double k = std::max(prev.x0, seg.x0), S = std::min(prev.x1, seg.x1);
      const double E = std::clamp(highSide ? seg.x1 : seg.x0, k, S);
      const double c = turnMargin(seg.row, seed);
      // Pulls the turn out of the band to this part's own side. In a low part, with the needle at
      // 40, the previous row 0 to 40, the new one 0 to 36, boundary 30 and margin 0.25, E is 36
      // and R 29.75: sew back to 29.75, step over, go out to 36, then across to 0.
      double R = std::clamp(atLowSide ? std::min(E, boundary - c) : std::max(E, boundary + c), k, S);
      double A = R;
      const double nearEnd = highSide ? seg.x1 : seg.x0, farEnd = highSide ? seg.x0 : seg.x1;
      // True when the overlap lies wholly past the boundary, so that no turn within it could leave
      // the band.
      const bool beyond = atLowSide ? k > boundary : S < boundary;
      if (beyond && inside(cur, {nearEnd, seg.y})) {
        // Setting R to the needle's place and A to the near end skips both detours below, leaving
        // a direct step to the new row.
        R = cur.x;
        A = nearEnd;
      }
      if (R != cur.x) {
        const Line back = stitcher(prev, cur.x, R);
        // The first point is where the needle already stands. This relies on the stitcher
        // returning a line that begins at the start it was given.
        current.insert(current.end(), back.begin() + 1, back.end());
      }
      stepTo(current, {A, seg.y}, L);
      if (A != nearEnd) {
        const Line out = stitcher(seg, A, nearEnd);
        current.insert(current.end(), out.begin() + 1, out.end());
      }
      const Line across = stitcher(seg, nearEnd, farEnd);
      current.insert(current.end(), across.begin() + 1, across.end());
    }
    startRun();
  }
  // The search time grows steeply with the number of runs, so beyond the limit they stay in branch
  // order.
  if (runs.size() <= kMaxSewnGradientRuns) runs = orderGradientRuns(std::move(runs));
  return runs;
}

// Builds a chain from each allowed starting run, going on each time to the cheapest unused run in
// either direction, and keeps the cheapest chain. Every run needs at least one point. Fewer than
// three runs come back untouched, without the retrace below.
std::vector<Line> orderGradientRuns(std::vector<Line> runs) {
  if (runs.size() < 3) return runs;
  // One object for all starts, so its limit on visited points covers the whole search.
  RetraceCost cost;
  const std::size_t starts = runs.size() <= kMaxGradientStarts ? runs.size() : 1;
  std::vector<std::pair<std::size_t, bool>> best;
  double bestCost = INFINITY;
  for (std::size_t first = 0; first < starts; ++first) {
    std::vector<bool> used(runs.size(), false);
    std::vector<std::pair<std::size_t, bool>> chain{{first, false}};
    used[first] = true;
    double total = 0;
    // A copy turned the way it will be sewn, since the cost starts from its last point.
    Line last = runs[first];
    for (std::size_t step = 1; step < runs.size(); ++step) {
      std::size_t pick = 0;
      bool reversed = false;
      double c = INFINITY;
      for (std::size_t k = 0; k < runs.size(); ++k) {
        if (used[k]) continue;
        const double toFront = cost(last, runs[k].front()), toBack = cost(last, runs[k].back());
        // The strict comparison lets ties go to the lower index and to the forward direction.
        if (toFront < c) c = toFront, pick = k, reversed = false;
        if (toBack < c) c = toBack, pick = k, reversed = true;
      }
      used[pick] = true;
      chain.push_back({pick, reversed});
      // Steps of 7 and 7 mm cost 14, while steps of 1 and 9 mm cost 1010, so the first chain wins
      // despite being longer.
      total += c + (c > kFarStepMm ? kFarStepCost : 0);
      last = runs[pick];
      if (reversed) std::reverse(last.begin(), last.end());
      // Costs are not negative, so a chain that has reached the best total cannot get below it any
      // more.
      if (total >= bestCost) break;
    }
    if (chain.size() == runs.size() && total < bestCost) {
      bestCost = total;
      best = std::move(chain);
    }
  }
  std::vector<Line> out;
  for (const auto& [k, reversed] : best) {
    // Each index occurs once in the chain, so the run can be moved out.
    Line run = std::move(runs[k]);
    if (reversed) std::reverse(run.begin(), run.end());
    out.push_back(std::move(run));
  }
  // Retrace: a run whose end is far from the next start goes back along
  // itself to its point nearest that start.
  for (std::size_t k = 0; k + 1 < out.size(); ++k) {
    Line& run = out[k];
    const Point next = out[k + 1].front();
    if (distance(run.back(), next) <= kRetraceMm) continue;
    std::size_t nearest = run.size() - 1;
    for (std::size_t i = 0; i < run.size(); ++i) {
      if (distance(run[i], next) < distance(run[nearest], next)) nearest = i;
    }
    // Retracing is worth its extra thread only if it ends within 6 mm of the next start.
    if (distance(run[nearest], next) > kRetraceMm || nearest + 1 == run.size()) continue;
    // Appends the points from the last but one back to nearest itself. With 5 points and nearest
    // at index 2, points 3 and 2 are added.
    for (std::size_t i = run.size() - 1; i-- > nearest;) run.push_back(run[i]);
  }
  return out;
}

// Without points the result is an infinite low and a negative infinite high, so callers can detect
// it by testing high > low.
std::pair<double, double> extentAlong(const std::vector<Point>& points, Point direction) {
  double lo = INFINITY, hi = -INFINITY;
  for (const Point q : points) {
    lo = std::min(lo, dot(q, direction));
    hi = std::max(hi, dot(q, direction));
  }
  return {lo, hi};
}

namespace {

Line reversedLine(Line line) {
  std::reverse(line.begin(), line.end());
  return line;
}

// Leaves out the first point of from, which must be the place where to ends; otherwise a point
// would be lost.
void append(Line& to, const Line& from) {
  if (from.size() > 1) to.insert(to.end(), from.begin() + 1, from.end());
}

// A run's stretch in this part: oriented along the coordinate, with each
// point's coordinate, its range and its run's band.
struct RunPiece {
  Line pts;
  std::vector<double> cs;
  // Starts inverted, so that the first point added sets both limits.
  double lo = INFINITY, hi = -INFINITY;
  double bandStart = 0, bandEnd = 0;
  int run = 0;
};

// The points of a piece from its low end (or its high end) up to where its
// coordinate first reaches t, that point last; the whole piece when it never does.
Line walkTo(const RunPiece& piece, bool fromHigh, double t) {
  const std::size_t n = piece.pts.size();
  const auto at = [&](std::size_t i) { return fromHigh ? n - 1 - i : i; };
  Line out{piece.pts[at(0)]};
  double c0 = piece.cs[at(0)];
  // Handles an exact hit at the start, which also rules out a zero divisor in the interpolation
  // below.
  if (c0 == t) return out;
  for (std::size_t i = 1; i < n; ++i) {
    const double c = piece.cs[at(i)];
    // The product is zero or negative when t lies between the two coordinates or on the second. As
    // c0 differs from t here, c must differ from c0.
    if ((c0 - t) * (c - t) <= 0) {
      out.push_back(geometry::lerp(piece.pts[at(i - 1)], piece.pts[at(i)], (t - c0) / (c - c0)));
      return out;
    }
    out.push_back(piece.pts[at(i)]);
    c0 = c;
  }
  return out;
}

// The gradient's axis and band for runs: the coordinate is the projection
// onto the direction (mirrored when reversed, so part 1 always lies low).
struct RunBand {
  Point axis;
  double low = 0, high = 0, P = 0, Y = 0;
  double coord(Point q) const { return dot(q, axis); }
};

RunBand runBand(const RunSplit& split, const GradientParams& g) {
  RunBand b{split.direction, split.low, split.high};
  // Negating the axis swaps and negates the limits: 10 to 50 becomes -50 to -10. With position
  // 0.25 and no width the cut is at -40, which is 40 on the original axis.
  if (g.reversed) b.axis = Point{-split.direction.x, -split.direction.y}, b.low = -split.high, b.high = -split.low;
  b.P = b.low + clamp01(g.position - g.width / 2) * (b.high - b.low);
  b.Y = b.low + clamp01(g.position + g.width / 2) * (b.high - b.low);
  return b;
}

}  // namespace

// The number picks a run's boundary share and turn margin, so it has to follow the position in the
// list for both parts to cut alike.
std::vector<GradientRun> numberedRuns(const std::vector<Line>& runs) {
  std::vector<GradientRun> out;
  for (std::size_t k = 0; k < runs.size(); ++k) out.push_back({runs[k], static_cast<int>(k), false});
  return out;
}

// Works in two stages: first cuts each run to the stretches on this part's side, oriented by
// rising coordinate, then joins consecutive stretches with turns outside the band. The input order
// matters, as only neighbours in the list are joined.
std::vector<Line> splitGradientRuns(const std::vector<GradientRun>& runs, const RunSplit& split,
                                    const GradientParams& g, const InsideTest& inside) {
  const double L = std::max(0.3, split.stitchLen);
  const RunBand band = runBand(split, g);
  const double o = g.overlapMm, seed = gradientSeed(g);
  const bool part2 = split.part2;
  std::vector<RunPiece> pieces;
  for (const GradientRun& given : runs) {
    Line run = given.points;
    if (run.size() < 2) continue;
    // Each point's coordinate: its projection, or its arc length along the
    // run (from the far end when reversed).
    std::vector<double> cs(run.size(), 0);
    const auto measure = [&]() {
      for (std::size_t i = 0; i < run.size(); ++i) {
        // In arc mode each value builds on the one before, so the points have to be measured in
        // order.
        cs[i] = split.arcMode ? (i > 0 ? cs[i - 1] + distance(run[i - 1], run[i]) : 0) : band.coord(run[i]);
      }
    };
    if (split.arcMode && g.reversed) std::reverse(run.begin(), run.end());
    measure();
    // Compares the two ends only; in between, the coordinate of a curved run may still fall. In
    // arc mode lengths only grow, so this does not apply there.
    if (cs.back() < cs.front()) {
      std::reverse(run.begin(), run.end());
      measure();
    }
    double P = band.P, Y = band.Y;
    if (split.arcMode) {
      // In arc mode the band is a share of each run's own length, so a longer run gets a wider
      // band.
      P = clamp01(g.position - g.width / 2) * cs.back();
      Y = clamp01(g.position + g.width / 2) * cs.back();
    }
    const int k = given.number;
    const double G = Y <= P ? P : P + boundaryShare(k, seed) * (Y - P);
    // Each part reaches half the overlap past the cut, so the two lie over each other by o.
    double from = part2 ? G - o / 2 : -INFINITY, to = part2 ? INFINITY : G + o / 2;
    // Fillers were already placed where their part needs thread, and cutting them again would undo
    // that.
    if (given.keepWhole) from = -INFINITY, to = INFINITY;
    // The stretches of the run whose coordinate lies in [from, to].
    RunPiece piece{{}, {}, INFINITY, -INFINITY, P, Y, k};
    const auto add = [&](Point q, double c) {
      piece.pts.push_back(q);
      piece.cs.push_back(split.arcMode ? c : band.coord(q));
      piece.lo = std::min(piece.lo, piece.cs.back());
      piece.hi = std::max(piece.hi, piece.cs.back());
    };
    const auto keep = [&]() {
      // The length is taken straight between the ends, not along the stretch.
      if (piece.pts.size() >= 2 && distance(piece.pts.front(), piece.pts.back()) >= kMinGradientPieceMm) {
        pieces.push_back(piece);
      }
      piece = RunPiece{{}, {}, INFINITY, -INFINITY, P, Y, k};
    };
    for (std::size_t i = 0; i < run.size(); ++i) {
      const double c = cs[i];
      if (i > 0) {
        const double c0 = cs[i - 1];
        for (const double edge : {from, to}) {
          // Skips the infinite limits, which would turn the interpolation into NaN, and points
          // lying exactly on the edge, which the range test below adds itself.
          if (!std::isfinite(edge) || (c0 - edge) * (c - edge) >= 0) continue;
          add(geometry::lerp(run[i - 1], run[i], (edge - c0) / (c - c0)), edge);
          // Tells leaving from entering: with points already collected the crossing ends the
          // stretch, otherwise it is the first point of a new one.
          if (piece.pts.size() >= 2) keep();
        }
      }
      if (c >= from && c <= to) add(run[i], c);
    }
    keep();
  }

  std::vector<Line> out;
  Line current;
  // Points into pieces, which must not change while this loop runs.
  const RunPiece* prev = nullptr;
  bool atHigh = false;  // the needle is at the previous piece's high end
  for (const RunPiece& piece : pieces) {
    if (prev && std::min(prev->hi, piece.hi) - std::max(prev->lo, piece.lo) >= 0) {
      // The turn: at the overlap's end on the needle's side, moved beyond the
      // band on this part's side and kept within the overlap.
      const double lo = std::max(prev->lo, piece.lo), hi = std::min(prev->hi, piece.hi);
      const double c = turnMargin(piece.run, seed);
      const double bandStart = std::min(prev->bandStart, piece.bandStart);
      const double bandEnd = std::max(prev->bandEnd, piece.bandEnd);
      double T = atHigh ? hi : lo;
      // For part 1 with an overlap of 0 to 34, the needle at the high end, the band from 30, o = 2
      // and margin 0.25, T is min(34, 28.75) = 28.75. The clamp wins when the overlap does not
      // reach outside the band.
      T = std::clamp(part2 ? std::max(T, bandEnd + o / 2 + c) : std::min(T, bandStart - o / 2 - c), lo, hi);
      const Line back = walkTo(*prev, atHigh, T);
      const Line nearEnd = walkTo(piece, atHigh, T);
      // If the step across would leave the shape, control falls through to the new run below and
      // nothing has been added yet.
      if (inside(back.back(), nearEnd.back())) {
        append(current, back);
        stepTo(current, nearEnd.back(), L);
        // Both pieces were walked from the needle's side to T. Reversed, the new one leads from T
        // out to its end, from where the whole piece is then sewn.
        append(current, reversedLine(nearEnd));
        append(current, atHigh ? reversedLine(piece.pts) : piece.pts);
        atHigh = !atHigh;
        prev = &piece;
        continue;
      }
    }
    // A new run, begun at the piece's end nearer the needle; the current run
    // goes back along itself first when that brings it within reach.
    bool forward = true;
    if (!current.empty()) {
      forward = distance(current.back(), piece.pts.front()) <= distance(current.back(), piece.pts.back());
      const Point start = forward ? piece.pts.front() : piece.pts.back();
      std::size_t nearest = current.size() - 1;
      for (std::size_t i = 0; i < current.size(); ++i) {
        if (distance(current[i], start) < distance(current[nearest], start)) nearest = i;
      }
      if (distance(current[nearest], start) <= kRetraceMm) {
        for (std::size_t i = current.size() - 1; i-- > nearest;) current.push_back(current[i]);
      }
      out.push_back(std::move(current));
    }
    current = forward ? piece.pts : reversedLine(piece.pts);
    // Pieces are oriented by rising coordinate, so one sewn forward leaves the needle at its high
    // end.
    atHigh = forward;
    prev = &piece;
  }
  if (current.size() >= 2) out.push_back(std::move(current));
  for (Line& run : out) {
    // Cuts the joined line into stitches of at most L while keeping its corners. Repeated points
    // vanish here, because stepTo adds nothing for a zero distance.
    Line cut{run.front()};
    for (std::size_t i = 1; i < run.size(); ++i) stepTo(cut, run[i], L);
    run = std::move(cut);
  }
  return orderGradientRuns(std::move(out));
}

namespace {

constexpr double kBinMm = 2;
constexpr double kDensityPieceMm = 1;
constexpr double kFillerSampleMm = 1;
constexpr double kMinFillerStretchMm = 2;
// More than the largest turn margin, which stays below 0.35 mm, so a filler that is not cut short
// by its neighbours still reaches the place where its turn is made.
constexpr double kFillerReachMm = 0.4;
constexpr double kGapTolerance = 0.6;
constexpr double kFillerPhase = 0.31;
constexpr double kMinDeficit = 0.02;
// Keeps nearly empty bins from blowing up the ratio in spreadOf.
constexpr double kSpreadFloor = 0.05;

// Stitched length per bin of 2 mm along the axis (from `low` on), each
// stitch cut into pieces of at most 1 mm counted in the bin of their midpoint.
std::vector<double> lengthPerBin(const std::vector<Line>& runs, Point axis, double low, std::size_t bins) {
  std::vector<double> out(bins, 0);
  for (const Line& run : runs) {
    for (std::size_t i = 1; i < run.size(); ++i) {
      const double d = distance(run[i - 1], run[i]);
      if (!(d > 0)) continue;
      // A stitch of 2.5 mm becomes 3 pieces of 0.83 mm, so a long stitch is shared among the bins
      // it crosses.
      const int n = static_cast<int>(std::ceil(d / kDensityPieceMm));
      const double c0 = dot(run[i - 1], axis), c1 = dot(run[i], axis);
      for (int k = 0; k < n; ++k) {
        const double x = c0 + (c1 - c0) * (k + 0.5) / n;
        // Stitches beyond the range count in the outermost bins. The clamp comes before the cast,
        // since converting a negative double to an unsigned type is undefined. At least one bin is
        // required.
        const double b = std::clamp(std::floor((x - low) / kBinMm), 0.0, double(bins - 1));
        out[static_cast<std::size_t>(b)] += d / n;
      }
    }
  }
  return out;
}

// The distinct heights of the rows, in order.
std::vector<double> rowHeights(const std::vector<RowSegment>& rows) {
  std::vector<double> ys;
  for (const RowSegment& r : rows) ys.push_back(r.y);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  return ys;
}

// The median, so that a hole between distant rows does not distort the usual spacing. An even
// number of gaps takes the upper of the middle two, and fewer than two heights give 0.
double medianGap(const std::vector<double>& ys) {
  if (ys.size() < 2) return 0;
  std::vector<double> gaps;
  for (std::size_t k = 1; k < ys.size(); ++k) gaps.push_back(ys[k] - ys[k - 1]);
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  return gaps[gaps.size() / 2];
}

// A part's rows, its deficit per bin and where its fillers may reach.
struct PartRows {
  // Not owned: the rows must outlive this object.
  const std::vector<RowSegment>* rows;
  std::vector<double> deficit;
  double edge;
  bool lowSide;
};

// Filler rows halfway between consecutive rows about a gap apart, over the
// overlap of their pieces from the first to the last stretch where the
// scaled deficit passes the gap's threshold, reaching past the band's edge
// on the part's side.
std::vector<RowSegment> fillersOf(const PartRows& part, double scale, double low) {
  const std::vector<RowSegment>& rows = *part.rows;
  std::vector<RowSegment> out;
  const std::vector<double> ys = rowHeights(rows);
  const double l = medianGap(ys);
  if (ys.size() < 3 || !(l > 0)) return out;
  const auto deficitAt = [&](double x) {
    const double b = std::clamp(std::floor((x - low) / kBinMm), 0.0, double(part.deficit.size() - 1));
    return part.deficit[static_cast<std::size_t>(b)];
  };
  // Holds pointers into rows, which stays unchanged here.
  std::map<double, std::vector<const RowSegment*>> byHeight;
  for (const RowSegment& r : rows) byHeight[r.y].push_back(&r);
  for (std::size_t gap = 0; gap + 1 < ys.size(); ++gap) {
    // Accepts gaps from 0.4 to 1.6 times the median; at a spacing of 0.4 mm that is 0.16 to 0.64
    // mm.
    if (std::fabs(ys[gap + 1] - ys[gap] - l) > kGapTolerance * l) continue;
    // Spread evenly over 0 to 1, so a deficit of 0.3 fills about 3 gaps in 10. The first three
    // thresholds are about 0.93, 0.55 and 0.16, so of these only the third gap would be filled.
    const double threshold = frac((gap + 1) * kGolden + kFillerPhase);
    for (const RowSegment* a : byHeight[ys[gap]]) {
      for (const RowSegment* b : byHeight[ys[gap + 1]]) {
        const double k = std::max(a->x0, b->x0), S = std::min(a->x1, b->x1);
        if (!(S > k)) continue;
        double first = NAN, last = NAN, stretchFrom = NAN;
        const int n = static_cast<int>(std::floor((S - k) / kFillerSampleMm));
        // Runs one step past the last sample, where qualifies is false by its first test, to close
        // a stretch still open at the end.
        for (int i = 0; i <= n + 1; ++i) {
          const double x = k + i * kFillerSampleMm;
          const bool qualifies = i <= n && deficitAt(x) * scale > threshold;
          if (qualifies && std::isnan(stretchFrom)) stretchFrom = x;
          if (!qualifies && !std::isnan(stretchFrom)) {
            const double stretchTo = x - kFillerSampleMm;
            // Ignores stretches under 2 mm, but the filler later spans from the first long enough
            // stretch to the last, including what lies between.
            if (stretchTo - stretchFrom >= kMinFillerStretchMm) {
              if (std::isnan(first)) first = stretchFrom;
              last = stretchTo;
            }
            stretchFrom = NAN;
          }
        }
        if (std::isnan(first)) continue;
        // Extends the filler out of the band on its own side, so that it can turn there like the
        // ordinary rows.
        if (part.lowSide) first = std::min(first, part.edge - kFillerReachMm);
        else last = std::max(last, part.edge + kFillerReachMm);
        first = std::clamp(first, k, S);
        last = std::clamp(last, k, S);
        // Takes over the row number of the row before the gap, which decides its turn margin and
        // stitch offset.
        if (last - first >= kMinGradientPieceMm) out.push_back({a->row, (ys[gap] + ys[gap + 1]) / 2, first, last});
      }
    }
  }
  return out;
}

std::vector<RowSegment> withFillers(const PartRows& part, double scale, double low) {
  // Appended out of height order, which is fine because sewGradientRows sorts its rows first.
  std::vector<RowSegment> rows = *part.rows;
  const std::vector<RowSegment> fill = fillersOf(part, scale, low);
  rows.insert(rows.end(), fill.begin(), fill.end());
  return rows;
}

double meanOver(const std::vector<double>& values, const std::vector<bool>& which) {
  double sum = 0;
  int n = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (which[i]) sum += values[i], ++n;
  }
  // With nothing selected the mean is 0 rather than a division by zero.
  return n > 0 ? sum / n : 0;
}

// Largest over smallest density among the band's bins above the floor.
double spreadOf(const std::vector<double>& density, const std::vector<bool>& inBand) {
  double lo = INFINITY, hi = 0;
  for (std::size_t i = 0; i < density.size(); ++i) {
    if (inBand[i] && density[i] > kSpreadFloor) lo = std::min(lo, density[i]), hi = std::max(hi, density[i]);
  }
  // With no bin above the floor the spread is 1, the value of perfectly even density.
  return std::isfinite(lo) ? hi / lo : 1;
}

// Each part's shortfall of thread per bin, which its fillers make up.
struct Deficits {
  std::vector<double> mine, other;
};

// This part's and the other part's stitched length per bin, with the
// fillers that the deficits call for at the scale (none without deficits).
using BinLengths = std::function<std::pair<std::vector<double>, std::vector<double>>(const Deficits*, double scale)>;

struct FillerPlan {
  Deficits deficits;
  double scale = 1;
};

// The deficits and filler scale that bring the band's short bins up to the
// band's mean density (stitched length per bin and row slot), or nothing
// when fillers would not make the density more even.
std::optional<FillerPlan> planFillers(const BinLengths& lengthsWith, double slots, double bandStart, double bandEnd,
                                      double low, std::size_t bins) {
  const auto densityOf = [&](const std::pair<std::vector<double>, std::vector<double>>& lengths) {
    std::vector<double> density;
    // A density of 1 means the thread of one straight row in each slot: with 50 slots, 100 mm in a
    // 2 mm bin.
    for (std::size_t i = 0; i < bins; ++i) density.push_back((lengths.first[i] + lengths.second[i]) / (kBinMm * slots));
    return density;
  };
  const auto before = lengthsWith(nullptr, 1);
  const std::vector<double> density = densityOf(before);
  std::vector<bool> inBand(bins, false);
  for (std::size_t i = 0; i < bins; ++i) {
    const double centre = low + (i + 0.5) * kBinMm;
    // Bins without any thread are left out, so that empty places do not pull the target down.
    inBand[i] = centre >= bandStart && centre <= bandEnd && density[i] > 0;
  }
  if (std::none_of(inBand.begin(), inBand.end(), [](bool b) { return b; })) return std::nullopt;
  const double target = meanOver(density, inBand);
  FillerPlan plan{{std::vector<double>(bins, 0), std::vector<double>(bins, 0)}, 1};
  for (std::size_t i = 0; i < bins; ++i) {
    const double both = before.first[i] + before.second[i];
    if (!inBand[i] || !(both > 0)) continue;
    const double shortfall = std::max(0.0, target - density[i]);
    // Shares the shortfall by the thread each part already has there. With 30 and 10 mm in the bin
    // and 0.2 missing, this part makes up 0.15 and the other 0.05.
    plan.deficits.mine[i] = shortfall * before.first[i] / both;
    plan.deficits.other[i] = shortfall * before.second[i] / both;
  }
  const auto& mine = plan.deficits.mine;
  // Decided on this part's share alone: if it is small in each bin, this part gets no fillers.
  if (std::all_of(mine.begin(), mine.end(), [](double d) { return d < kMinDeficit; })) return std::nullopt;
  // Scale the fillers so that the short bins reach the target on average.
  std::vector<bool> needy(bins, false);
  for (std::size_t i = 0; i < bins; ++i) needy[i] = plan.deficits.mine[i] + plan.deficits.other[i] > kMinDeficit;
  const double b = meanOver(density, needy);
  if (target > b) {
    const double R = meanOver(densityOf(lengthsWith(&plan.deficits, 1)), needy);
    // Assumes the gain grows in proportion to the scale. If the short bins average 0.9, the target
    // is 1.0 and full fillers give 1.1, the scale is 0.5. The limit of 1 keeps the plan from
    // exceeding the trial.
    if (R > b) plan.scale = std::clamp((target - b) / (R - b), 0.05, 1.0);
  }
  const std::vector<double> after = densityOf(lengthsWith(&plan.deficits, plan.scale));
  // The fillers are finally judged by a real sewing at the chosen scale, as turns and lost pieces
  // make the gain differ from the estimate.
  if (!(spreadOf(after, inBand) < spreadOf(density, inBand))) return std::nullopt;
  return plan;
}

}  // namespace

std::vector<RowSegment> evenGradientDensity(const std::vector<RowSegment>& mine, const std::vector<RowSegment>& other,
                                            const GradientBand& band, double low, double high, bool lowSide,
                                            const RowsSewer& runsOf) {
  const std::vector<double> ys = rowHeights(mine);
  const double l = medianGap(ys);
  // Too few rows, no spacing or no extent leave nothing to measure, so the rows come back as they
  // are.
  if (ys.size() < 3 || !(l > 0) || !(high > low)) return mine;
  std::vector<RowSegment> all = mine;
  all.insert(all.end(), other.begin(), other.end());
  const std::vector<double> allYs = rowHeights(all);
  // Counts the slots over both parts' heights: from 0 to 19.6 mm at a spacing of 0.4 there are 50.
  const double slots = (allYs.back() - allYs.front() + l) / l;
  const std::size_t bins = static_cast<std::size_t>(std::max(1.0, std::ceil((high - low) / kBinMm)));
  PartRows me{&mine, {}, band.edge(lowSide), lowSide};
  PartRows them{&other, {}, band.edge(!lowSide), !lowSide};
  const Point along{1, 0};
  // Writes the deficits into me and them before sewing, so the two parts' fillers follow the
  // deficits passed in. Null stands for the plain rows.
  const BinLengths lengths = [&](const Deficits* d, double scale) {
    if (!d) {
      return std::pair{lengthPerBin(runsOf(mine, lowSide), along, low, bins),
                       lengthPerBin(runsOf(other, !lowSide), along, low, bins)};
    }
    me.deficit = d->mine;
    them.deficit = d->other;
    return std::pair{lengthPerBin(runsOf(withFillers(me, scale, low), lowSide), along, low, bins),
                     lengthPerBin(runsOf(withFillers(them, scale, low), !lowSide), along, low, bins)};
  };
  const std::optional<FillerPlan> plan = planFillers(lengths, slots, band.start, band.end, low, bins);
  if (!plan) return mine;
  me.deficit = plan->deficits.mine;
  // Returns the fillers of this part only; those of the other part served for the measurement.
  return withFillers(me, plan->scale, low);
}

namespace {

// Two neighbouring rows' mid-line: both resampled to the larger point
// count, the second reversed when that brings the starts together.
Line midLine(const Line& a, const Line& b) {
  // Both lines need at least two points, or the division by n - 1 below fails; evenGuideGradient
  // skips shorter runs.
  const std::size_t n = std::max(a.size(), b.size());
  const geometry::PolylineWalker wa(a, false), wb(b, false);
  // Rows may be sewn alternately in opposite directions; pairing them unturned would make the
  // mid-lines cross over.
  const bool flip = distance(a.front(), b.back()) < distance(a.front(), b.front());
  Line mid;
  for (std::size_t k = 0; k < n; ++k) {
    const double t = double(k) / double(n - 1);
    const Point p = wa.at(t * wa.length()).p, q = wb.at((flip ? 1 - t : t) * wb.length()).p;
    mid.push_back((p + q) * 0.5);
  }
  return mid;
}

// How far apart two rows are: the median distance of their paired points.
double pairGap(const Line& a, const Line& mid) {
  std::vector<double> d;
  const geometry::PolylineWalker wa(a, false);
  for (std::size_t k = 0; k < mid.size(); ++k)
    d.push_back(2 * distance(wa.at(double(k) / double(mid.size() - 1) * wa.length()).p, mid[k]));
  // The mid-line lies halfway, hence the doubled distances. The median keeps a flared end from
  // deciding the gap.
  std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2), d.end());
  return d[d.size() / 2];
}

struct NeighbourRows {
  std::size_t after;  // the filler goes after this run
  Line mid;
  double gap;
};

}  // namespace

// The counterpart of evenGradientDensity for runs that need not be straight. Fillers are mid-lines
// between runs that follow each other in the list, so neighbouring rows must be adjacent in it.
std::vector<Line> evenGuideGradient(const std::vector<Line>& runs, const RunSplit& split, const GradientParams& g,
                                    const InsideTest& inside) {
  const std::vector<GradientRun> plain = numberedRuns(runs);
  const auto sewn = [&](const std::vector<GradientRun>& r, bool part2) {
    RunSplit s = split;
    s.part2 = part2;
    return splitGradientRuns(r, s, g, inside);
  };
  const RunBand band = runBand(split, g);
  std::vector<NeighbourRows> pairs;
  for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
    if (runs[k].size() < 2 || runs[k + 1].size() < 2) continue;
    Line mid = midLine(runs[k], runs[k + 1]);
    const double gap = pairGap(runs[k], mid);
    pairs.push_back({k, std::move(mid), gap});
  }
  std::vector<double> gaps;
  for (const NeighbourRows& p : pairs) gaps.push_back(p.gap);
  std::sort(gaps.begin(), gaps.end());
  const double l = gaps.empty() ? 0 : gaps[gaps.size() / 2];
  // With a hard edge, fewer than three runs or no spacing there is nothing to even out, and the
  // runs are just split.
  if (runs.size() < 3 || !(l > 0) || !(band.Y > band.P) || !(band.high > band.low)) return sewn(plain, split.part2);
  // Row slots across the gradient: the rows' extent square to it over their spacing.
  const Point across{-band.axis.y, band.axis.x};
  double lo = INFINITY, hi = -INFINITY;
  for (const Line& run : runs) {
    for (const Point q : run) lo = std::min(lo, dot(q, across)), hi = std::max(hi, dot(q, across));
  }
  const double slots = (hi - lo + l) / l;
  const std::size_t bins = static_cast<std::size_t>(std::max(1.0, std::ceil((band.high - band.low) / kBinMm)));
  const auto deficitAt = [&](const std::vector<double>& deficit, Point q) {
    const double b = std::clamp(std::floor((band.coord(q) - band.low) / kBinMm), 0.0, double(bins - 1));
    return deficit[static_cast<std::size_t>(b)];
  };
  // The runs with, after each pair of neighbouring rows about a spacing
  // apart, the stretches of their mid-line (sampled every 1 mm, at least
  // 2 mm long, inside) where the scaled deficit passes the pair's threshold.
  const auto withFillers = [&](const std::vector<double>& deficit, double scale) {
    std::vector<GradientRun> out;
    // Moves through pairs once, alongside k; this works because pairs were collected in rising
    // order of after.
    std::size_t next = 0;
    for (std::size_t k = 0; k < runs.size(); ++k) {
      out.push_back(plain[k]);
      for (; next < pairs.size() && pairs[next].after == k; ++next) {
        const NeighbourRows& pair = pairs[next];
        if (std::fabs(pair.gap - l) > kGapTolerance * l) continue;
        const double threshold = frac((next + 1) * kGolden + kFillerPhase);
        const geometry::PolylineWalker walk(pair.mid, false);
        const int n = static_cast<int>(std::floor(walk.length() / kFillerSampleMm));
        Line stretch;
        const auto close = [&]() {
          if (geometry::polylineLength(stretch, false) >= kMinFillerStretchMm) {
            // Marked to be kept whole, so splitGradientRuns does not cut it, and given the number
            // of the run before it, from which its turn margin follows.
            out.push_back({geometry::resample(stretch, split.stitchLen, false, true), static_cast<int>(k), true});
          }
          stretch.clear();
        };
        for (int i = 0; i <= n; ++i) {
          const Point q = walk.at(i * kFillerSampleMm).p;
          if (!(deficitAt(deficit, q) * scale > threshold)) {
            close();
            continue;
          }
          // A step that would leave the shape ends the stretch, and the sample begins the next
          // one.
          if (!stretch.empty() && !inside(stretch.back(), q)) close();
          stretch.push_back(q);
        }
        close();
      }
    }
    return out;
  };
  const BinLengths lengths = [&](const Deficits* d, double scale) {
    const std::vector<GradientRun> mine = d ? withFillers(d->mine, scale) : plain;
    const std::vector<GradientRun> other = d ? withFillers(d->other, scale) : plain;
    // Measures the runs after splitting and joining, so the thread of turns and retraces counts
    // too.
    return std::pair{lengthPerBin(sewn(mine, split.part2), band.axis, band.low, bins),
                     lengthPerBin(sewn(other, !split.part2), band.axis, band.low, bins)};
  };
  const std::optional<FillerPlan> plan = planFillers(lengths, slots, band.P, band.Y, band.low, bins);
  return sewn(plan ? withFillers(plan->deficits.mine, plan->scale) : plain, split.part2);
}

// Works in the row frame, where rows run along x, and turns the result back into design
// coordinates at the end. No frame gives no runs.
std::vector<Line> gradientRowFill(const Rings& rings, const FillRows& rows, const GradientParams& g,
                                  const std::vector<Point>* domain) {
  const auto frame = rowFrame(rings, rows);
  if (!frame) return {};
  double low = INFINITY, high = -INFINITY;
  // With a domain the gradient's extent comes from its points instead of this shape's rings, so
  // shapes given the same domain and rows can share one gradient.
  if (domain && !domain->empty()) {
    for (const Point q : *domain) {
      low = std::min(low, frame->toFrame(q).x);
      high = std::max(high, frame->toFrame(q).x);
    }
  } else {
    for (const auto& r : frame->rings) {
      for (const Point q : r) low = std::min(low, q.x), high = std::max(high, q.x);
    }
  }
  std::vector<RowSegment> mine, other;
  for (const Row& row : frame->rows) {
    for (const RowSegment& seg : row) {
      const RowSplit split = splitGradientRow(seg.x0, seg.x1, seg.row, low, high, g);
      for (const Span& s : g.part == 2 ? split.part2 : split.part1) mine.push_back({seg.row, seg.y, s.x0, s.x1});
      // The other part's rows are collected too, since evening the density needs the thread of
      // both.
      for (const Span& s : g.part == 2 ? split.part1 : split.part2) other.push_back({seg.row, seg.y, s.x0, s.x1});
    }
  }
  // The band along the rows, mirrored when reversed.
  const double m = low + clamp01(g.position - g.width / 2) * (high - low);
  const double p = low + clamp01(g.position + g.width / 2) * (high - low);
  const GradientBand band =
      g.reversed ? GradientBand{low + high - p, low + high - m, g.overlapMm} : GradientBand{m, p, g.overlapMm};
  // Part 1 lies low unless the gradient is reversed; part 2 lies low only when it is.
  const bool lowSide = (g.part == 2) == g.reversed;
  const double L = std::max(0.3, rows.stitchMm);
  const OffsetRule rule = rows.offsetRule;
  const RowStitcher stitcher = [&](const RowSegment& seg, double from, double to) {
    std::optional<RowJitter> jitter;
    if (rule.jitterMm() > 0) jitter = RowJitter{seg.row, rule.jitterMm()};
    // Computed from the lower to the higher end and reversed afterwards, so the same stretch gets
    // the same needle points whichever way it is sewn.
    std::vector<double> xs = rowNeedles(std::min(from, to), std::max(from, to), L, rule.offset(seg.row, L), jitter);
    if (from > to) std::reverse(xs.begin(), xs.end());
    Line out;
    for (const double x : xs) out.push_back({x, seg.y});
    return out;
  };
  const geometry::RegionIndex index(frame->rings);
  // Widened to the pull compensation when that is larger than 0.05 mm.
  const double margin = std::max(kInsideMarginMm, rows.pullCompMm);
  const InsideTest inside = [&](Point a, Point b) { return insideSegment(a, b, index, margin); };
  const double seed = gradientSeed(g);
  // The density evening sews the same rows more than once: the latest
  // few sewings are kept.
  struct Sewn {
    bool atLow;
    std::vector<RowSegment> rows;
    std::vector<Line> runs;
  };
  // Oldest first. When the filler plan is accepted, the final sewing of the same rows is found
  // here instead of being done again.
  std::vector<Sewn> sewn;
  const auto same = [](const std::vector<RowSegment>& a, const std::vector<RowSegment>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RowSegment& x, const RowSegment& y) {
      return x.row == y.row && x.y == y.y && x.x0 == y.x0 && x.x1 == y.x1;
    });
  };
  const RowsSewer sew = [&](const std::vector<RowSegment>& part, bool atLow) {
    for (const Sewn& s : sewn) {
      // Matching needs the same side and exactly equal rows in the same order.
      if (s.atLow == atLow && same(s.rows, part)) return s.runs;
    }
    std::vector<Line> runs = sewGradientRows(part, atLow, seed, L, stitcher, band.edge(atLow), inside);
    if (sewn.size() == kKeptSewings) sewn.erase(sewn.begin());
    sewn.push_back({atLow, part, runs});
    return runs;
  };
  // Only a band with width is evened. This has to come before the final sewing, as it may add
  // rows.
  if (band.end > band.start) mine = evenGradientDensity(mine, other, band, low, high, lowSide, sew);
  std::vector<Line> runs = sew(mine, lowSide);
  for (Line& run : runs) {
    for (Point& q : run) q = frame->toDesign(q);
  }
  return runs;
}

}  // namespace engine::stitch::fill
