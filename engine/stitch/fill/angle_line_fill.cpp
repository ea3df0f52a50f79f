/*
 * Fills a shape with stitch rows whose direction follows given angle lines. The lines cut a raster
 * of the shape into compartments, which are grouped by the lines bounding them; one line gives
 * parallel rows, and neighbouring pairs give a fan through their intersection or rows interpolated
 * between them. Within a group the rows are clipped in priority order, and a pixel map records
 * which system of rows reached a spot first. Once the groups' rows are settled, a single sewer
 * joins them into runs, carrying its open run from group to group until it is finished.
 */
#include "engine/stitch/fill/angle_line_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <optional>
#include <set>

#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/raster.h"
#include "engine/geometry/raster_fields.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/segment_crossing.h"
#include "engine/stitch/fill/run_cleanup.h"

namespace engine::stitch::fill {

namespace {

using geometry::distance;
using geometry::dot;
using geometry::Line;
using geometry::Point;
using geometry::Rings;

constexpr double kMinPieceMm = 0.05;
constexpr double kBarrierSamplesPerMm = 12;
constexpr double kTouchSamplesPerMm = 6;
constexpr double kTouchStepMm = 2.2 / 6;
constexpr double kTouchReachMm = 4;
constexpr int kMinRegionPixels = 3;
// In multiples of the shape's spread: at 50 mm, a pivot 3000 mm or more away makes the pair count
// as nearly parallel, and its rows are interpolated instead of fanned.
constexpr double kFanReachShare = 60;
constexpr double kFanJitterMm = 1.2;
constexpr double kOwnRadiusShare = 0.6;
// Share of the spacing: at 0.4 mm, a turning row leaves out the parts closer than 0.28 mm to the
// row before it.
constexpr double kNearRowShare = 0.7;
constexpr double kNearRowStepMm = 0.6;
constexpr double kMergeGapMm = 1.2;
constexpr double kShortPieceMm = 1.5;
constexpr double kJoinMm = 0.2;
constexpr double kSnapMm = 0.2;
constexpr double kInterpolationStart = 0.05;
constexpr int kInterpolationRefinements = 5;
// Travel may cross stitches shorter than this (or twice the spacing), and
// crossings nearer a stitch's end than this.
constexpr double kMinCrossedStitchMm = 0.8;
constexpr double kCrossingNearEndMm = 1.2;
constexpr double kWaypointDetour = 3.5;
constexpr std::size_t kMaxWaypoints = 24;
constexpr std::size_t kWaypointPairs = 6;

// The nearest whole number, halves away from zero (as lround, without the library call).
int roundHalfAway(double x) { return static_cast<int>(x >= 0 ? std::floor(x + 0.5) : -std::floor(0.5 - x)); }

// The cross product with the unit direction gives the distance to the endless line, not to the
// segment, so a and b must differ.
double distanceToLine(Point q, Point a, Point b) {
  return std::fabs(geometry::cross(geometry::normalized(b - a), q - a));
}

// The shape's vertices, bounding box and index, shared by every step.
struct Shape {
  // A polygon reaches farthest in any direction at a vertex, so later steps can find its extent
  // from these points without looking at the edges.
  explicit Shape(const Rings& rings) : index(rings) {
    for (const auto& r : rings) {
      for (const Point q : r) {
        points.push_back(q);
        box.add(q);
      }
    }
  }
  geometry::RegionIndex index;
  std::vector<Point> points;
  geometry::Bounds box;
  Point centre() const { return {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2}; }
  double diagonal() const { return geometry::length(Point{box.width(), box.height()}); }
};

// A piece of a row: positions t0 < t1 along its line.
struct Piece {
  // Row directions are unit vectors, so both values are millimetres from the row's point and may
  // be negative.
  double t0 = 0, t1 = 0;
};

// The pieces of a row's line inside the shape, at least 0.05 mm long.
std::vector<Piece> piecesInside(const LineRow& row, const Shape& shape) {
  // Long enough for both ends of the probe to fall outside the shape wherever the row's point
  // lies, so the probe itself cuts no piece short.
  const double reach = shape.diagonal() + distance(row.p, shape.centre()) + 1;
  const Point a = row.p - row.dir * reach, b = row.p + row.dir * reach;
  const std::vector<double> cuts = shape.index.segmentCuts(a, b);
  std::vector<Piece> out;
  for (std::size_t k = 1; k < cuts.size(); ++k) {
    // The cuts are fractions of the probe from a to b: with a reach of 50 mm, a cut at 0.6 becomes
    // -50 + 0.6 * 100 = 10 mm.
    const double t0 = -reach + cuts[k - 1] * 2 * reach, t1 = -reach + cuts[k] * 2 * reach;
    if (t1 - t0 < kMinPieceMm) continue;
    // Testing the middle judges the stretch by itself, so a row that merely touches a corner can't
    // swap inside and outside, as counting crossings could.
    if (shape.index.contains(row.p + row.dir * ((t0 + t1) / 2))) out.push_back({t0, t1});
  }
  return out;
}

// Pieces cut where the row crosses any angle line.
std::vector<Piece> cutAtLines(const LineRow& row, std::vector<Piece> pieces, const std::vector<AngleLine>& lines) {
  std::vector<double> cuts;
  for (const AngleLine& line : lines) {
    const Point e = line.end - line.start;
    const double denom = geometry::cross(row.dir, e);
    // A parallel line has no single crossing. The row lying on an angle line is passed over here
    // too, so its own line doesn't cut it.
    if (std::fabs(denom) < 1e-12) continue;
    const Point w = line.start - row.p;
    // Solves row.p + t * dir = start + s * e. For a row along x from the origin and a line from
    // (5, -5) to (5, 5), t is 5 mm and s is 0.5; s outside 0 to 1 means the row passes beyond the
    // line's ends.
    const double t = geometry::cross(w, e) / denom, s = geometry::cross(w, row.dir) / denom;
    if (s >= 0 && s <= 1) cuts.push_back(t);
  }
  std::sort(cuts.begin(), cuts.end());
  std::vector<Piece> out;
  for (const Piece& piece : pieces) {
    double from = piece.t0;
    for (const double c : cuts) {
      // Lines that meet in one point give equal cuts; the first moves `from` there and the others
      // are skipped.
      if (c <= from || c >= piece.t1) continue;
      if (c - from >= kMinPieceMm) out.push_back({from, c});
      from = c;
    }
    if (piece.t1 - from >= kMinPieceMm) out.push_back({from, piece.t1});
  }
  return out;
}

// The compartments: regions of the shape's pixels between the lines.
class Compartments {
 public:
  Compartments(const Rings& rings, const std::vector<AngleLine>& lines)
      : raster_(geometry::rasterize(rings, kAngleLinePxPerMm)) {
    std::vector<std::uint8_t> free = raster_.mask;
    for (const AngleLine& line : lines) {
      const int n = std::max(1, static_cast<int>(std::ceil(distance(line.start, line.end) * kBarrierSamplesPerMm)));
      for (int k = 0; k <= n; ++k) {
        const auto [i, j] = pixelOf(geometry::lerp(line.start, line.end, double(k) / n));
        // A block of 3 by 3 pixels around each sample makes the barrier thicker than a one-pixel
        // line, so the regions on its two sides stay apart where it runs diagonally.
        for (int dj = -1; dj <= 1; ++dj) {
          for (int di = -1; di <= 1; ++di) {
            if (inRaster(i + di, j + dj)) free[static_cast<std::size_t>((j + dj) * raster_.w + i + di)] = 0;
          }
        }
      }
    }
    label_ = geometry::labels4(free, raster_.w, raster_.h);
    int count = 0;
    // Labels count up from 0 and are negative on pixels without a region, so the highest label
    // plus one is the number of regions.
    for (const int l : label_) count = std::max(count, l + 1);
    size_.assign(static_cast<std::size_t>(count), 0);
    centroid_.assign(static_cast<std::size_t>(count), {0, 0});
    for (int j = 0; j < raster_.h; ++j) {
      for (int i = 0; i < raster_.w; ++i) {
        const int l = label_[static_cast<std::size_t>(j * raster_.w + i)];
        if (l < 0) continue;
        ++size_[static_cast<std::size_t>(l)];
        centroid_[static_cast<std::size_t>(l)] = centroid_[static_cast<std::size_t>(l)] + raster_.centre(i, j);
      }
    }
    for (std::size_t l = 0; l < size_.size(); ++l) centroid_[l] = centroid_[l] * (1.0 / std::max(1, size_[l]));
  }

  const geometry::Raster& raster() const { return raster_; }
  int regions() const { return static_cast<int>(size_.size()); }
  // Smaller regions join no group, so a piece whose middle is labelled with one of them is not
  // sewn.
  bool counts(int l) const { return size_[static_cast<std::size_t>(l)] >= kMinRegionPixels; }
  Point centroid(int l) const { return centroid_[static_cast<std::size_t>(l)]; }

  // Points off the shape can give a pixel outside the raster, so the result has to pass inRaster
  // or labelAt before it indexes anything.
  std::pair<int, int> pixelOf(Point q) const {
    return {roundHalfAway((q.x - raster_.cx0) * raster_.pxPerMm), roundHalfAway((q.y - raster_.cy0) * raster_.pxPerMm)};
  }
  bool inRaster(int i, int j) const { return i >= 0 && j >= 0 && i < raster_.w && j < raster_.h; }
  int labelAt(int i, int j) const { return inRaster(i, j) ? label_[static_cast<std::size_t>(j * raster_.w + i)] : -1; }
  // The label at q, or at the nearest labelled pixel within 4 pixels (on a
  // line's barrier, or where two lines cross).
  int labelNear(Point q) const {
    const auto [i, j] = pixelOf(q);
    for (int r = 0; r <= 4; ++r) {
      for (int dj = -r; dj <= r; ++dj) {
        for (int di = -r; di <= r; ++di) {
          // Visits just the square ring at radius r, so nearer pixels are tried before farther
          // ones. If nothing is labelled within radius 4 the result is -1, which no group
          // contains.
          if (std::max(std::abs(di), std::abs(dj)) != r) continue;
          if (const int l = labelAt(i + di, j + dj); l >= 0) return l;
        }
      }
    }
    return -1;
  }

 private:
  geometry::Raster raster_;
  std::vector<int> label_;
  std::vector<int> size_;
  std::vector<Point> centroid_;
};

// For each counted region, the sorted lines that bound it.
std::map<std::vector<int>, std::set<int>> groupsOf(const Compartments& c, const std::vector<AngleLine>& lines) {
  // From points along each line, probes walk outwards on both sides and credit the line to the
  // first region they meet; regions behind that one are not credited.
  std::vector<std::set<int>> touching(static_cast<std::size_t>(c.regions()));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const AngleLine& line = lines[i];
    const Point n = geometry::leftNormal(geometry::normalized(line.end - line.start));
    const int samples = std::max(1, static_cast<int>(std::ceil(distance(line.start, line.end) * kTouchSamplesPerMm)));
    for (int k = 0; k <= samples; ++k) {
      const Point q = geometry::lerp(line.start, line.end, double(k) / samples);
      for (const double side : {1.0, -1.0}) {
        // Steps of 0.367 mm up to 4 mm make ten probes, the last at 3.67 mm. The first ones may
        // still fall on the barrier, which has no label.
        for (double s = kTouchStepMm; s <= kTouchReachMm + 1e-9; s += kTouchStepMm) {
          const auto [pi, pj] = c.pixelOf(q + n * (side * s));
          const int l = c.labelAt(pi, pj);
          if (l < 0) continue;
          touching[static_cast<std::size_t>(l)].insert(static_cast<int>(i));
          break;
        }
      }
    }
  }
  // Keyed by the bounding lines, so regions with the same bounds share one set of rows. The
  // indices come out of a set in rising order, and the caller pairs neighbours in that order.
  std::map<std::vector<int>, std::set<int>> groups;
  for (int l = 0; l < c.regions(); ++l) {
    if (!c.counts(l)) continue;
    auto& touch = touching[static_cast<std::size_t>(l)];
    if (touch.empty()) {
      // A region no probe reached still has to be filled, so it takes the line nearest its
      // centroid and joins the group with that line alone.
      int nearest = 0;
      double best = INFINITY;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const double d = geometry::distanceToSegment(c.centroid(l), lines[i].start, lines[i].end);
        if (d < best) best = d, nearest = static_cast<int>(i);
      }
      touch.insert(nearest);
    }
    groups[std::vector<int>(touch.begin(), touch.end())].insert(l);
  }
  return groups;
}

// Distances along n (from the line through q) covering every shape point.
std::pair<double, double> spreadAcross(const Shape& shape, Point q, Point n) {
  double lo = INFINITY, hi = -INFINITY;
  for (const Point s : shape.points) {
    const double d = dot(s - q, n);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  return {lo, hi};
}

// Rows parallel to the line through q along dir, at multiples of the spacing.
void parallelRows(const Shape& shape, Point q, Point dir, double u, int system, std::vector<LineRow>& out) {
  const Point n = geometry::leftNormal(dir);
  const auto [lo, hi] = spreadAcross(shape, q, n);
  // Rounded outwards to cover the shape: with distances from -3.1 to 4.2 mm and a spacing of 0.5,
  // k runs from -7 to 9.
  const int first = static_cast<int>(std::floor(lo / u)), last = static_cast<int>(std::ceil(hi / u));
  for (int k = first; k <= last && k - first < kMaxRowsPerSystem; ++k) {
    // The index is shifted to start at 0, while k == 0 marks the row lying on the angle line
    // itself, which is sewn once across the groups.
    out.push_back({q + n * (k * u), dir, k - first, 0, system, k == 0});
  }
}

// The angle of v measured from the direction `from`, turning towards sign,
// reduced into [centre - pi/2, centre + pi/2).
double angleFrom(Point v, double from, double sign, double centre) {
  // A row has no sense of direction, so angles a half-turn apart are the same. With a centre of 0,
  // 100 degrees becomes -80.
  double a = sign * (num::atan2(v.y, v.x) - from);
  a = std::fmod(a - centre + std::numbers::pi / 2, std::numbers::pi);
  if (a < 0) a += std::numbers::pi;
  return a + centre - std::numbers::pi / 2;
}

// The angles (from alpha, turning by sign, modulo a half-turn) the shape
// occupies as seen from P: the half-turn without its widest empty gap, as
// [from, to] with from near the centre's window.
std::pair<double, double> occupiedRange(const Shape& shape, Point P, double alpha, double sign, double centre) {
  const double pi = std::numbers::pi;
  const auto wrap = [&](double a) {
    a = std::fmod(a, pi);
    return a < 0 ? a + pi : a;
  };
  std::vector<std::pair<double, double>> spans;
  for (const auto& ring : shape.index.rings()) {
    for (std::size_t k = 0; k < ring.size(); ++k) {
      const Point a = ring[k] - P, b = ring[(k + 1) % ring.size()] - P;
      // The signed angle the edge covers as seen from P. An edge passing through P covers a
      // half-turn, and then no direction can be left out.
      const double sweep = sign * num::atan2(geometry::cross(a, b), dot(a, b));
      const double start = wrap(sign * (num::atan2(a.y, a.x) - alpha));
      if (std::fabs(sweep) >= pi - 1e-9) return {centre - pi / 2, centre + pi / 2};
      const double lo = sweep >= 0 ? start : start + sweep, hi = sweep >= 0 ? start + sweep : start;
      const double l = wrap(lo), len = hi - lo;
      // A span running past the half-turn is split: 20 degrees from 170 becomes 170 to 180 and 0
      // to 10.
      if (l + len <= pi) {
        spans.push_back({l, l + len});
      } else {
        spans.push_back({l, pi});
        spans.push_back({0, l + len - pi});
      }
    }
  }
  std::sort(spans.begin(), spans.end());
  // The widest gap between merged spans, the wrap-around one included.
  double gapFrom = 0, gapLen = 0, reach = spans.empty() ? 0 : spans.front().second;
  for (std::size_t k = 1; k < spans.size(); ++k) {
    if (spans[k].first > reach && spans[k].first - reach > gapLen) gapFrom = reach, gapLen = spans[k].first - reach;
    reach = std::max(reach, spans[k].second);
  }
  // The gap from the last span round to the first start is compared as well; without it an empty
  // stretch across 0 would be seen as two smaller ones or missed.
  if (!spans.empty() && spans.front().first + pi - reach > gapLen)
    gapFrom = reach, gapLen = spans.front().first + pi - reach;
  if (gapLen <= 0) return {centre - pi / 2, centre + pi / 2};
  // The occupied range starts where the gap ends, placed in the window around the centre.
  double from = gapFrom + gapLen;
  while (from > centre + pi / 2) from -= pi;
  while (from < centre - pi / 2) from += pi;
  // With a gap from 40 to 130 degrees and a centre of 20, the start 130 leaves the window of -70
  // to 110 and becomes -50, so the range is -50 to 40.
  return {from, from + pi - gapLen};
}

// Rows through the pivot from direction A towards B, over the part of the
// half-turn the shape occupies when the pair bounds the group's rows on
// one or both sides.
void fanRows(const Shape& shape, Point P, Point dirA, Point dirB, bool firstPair, bool lastPair, int system,
             const AngleLineParams& p, std::vector<LineRow>& out) {
  const double u = std::max(0.05, p.spacing);
  const double alpha = num::atan2(dirA.y, dirA.x);
  // Folded to at most a quarter-turn either way, since rows have no sense: 120 degrees from A to B
  // becomes -60, that is a span of 60 with sign -1.
  double span = num::atan2(geometry::cross(dirA, dirB), dot(dirA, dirB));
  if (span > std::numbers::pi / 2) span -= std::numbers::pi;
  if (span <= -std::numbers::pi / 2) span += std::numbers::pi;
  const double sign = span < 0 ? -1 : 1;
  span = std::fabs(span);
  // R is the distance from the pivot to the farthest vertex, where the rows spread widest; r0 is
  // the distance to the shape, 0 when the pivot lies inside.
  double R = 0, r0 = shape.index.contains(P) ? 0 : INFINITY;
  for (const Point s : shape.points) R = std::max(R, distance(P, s));
  if (r0 > 0) r0 = shape.index.distance(P);
  double h = std::max(1e-5, u / std::max(R, 1e-9));
  // Adjusted so that a whole number of steps leads from A to B and both directions get a row. With
  // spacing 0.4 and R 40 the step is 0.01; a span of 0.5236 then takes 52 steps of 0.01007.
  h = span > 0 ? span / std::max(1.0, num::jsRound(span / h)) : h;
  double lo = 0, hi = span;
  const double centre = span / 2;
  if (firstPair && lastPair) {
    // Everything but the widest empty gap around the pivot.
    const auto [from, to] = occupiedRange(shape, P, alpha, sign, centre);
    // Kept on multiples of h, so the rows stay aligned with direction A, and widened by a step at
    // each end so that rounding leaves no strip uncovered.
    lo = std::floor((from - h) / h) * h;
    hi = std::ceil((to + h) / h) * h;
  } else if (firstPair || lastPair) {
    double minA = INFINITY, maxA = -INFINITY;
    for (const Point s : shape.points) {
      // A vertex at the pivot has no direction from it.
      if (distance(s, P) < 1e-9) continue;
      const double a = angleFrom(s - P, alpha, sign, centre);
      minA = std::min(minA, a);
      maxA = std::max(maxA, a);
    }
    // Only the outer sides of the group extend past their lines; a pair in the middle of the group
    // keeps to the span between its own two.
    if (firstPair && std::isfinite(minA)) lo = std::min(lo, std::floor((minA - h) / h) * h);
    if (lastPair && std::isfinite(maxA)) hi = std::max(hi, std::ceil((maxA + h) / h) * h);
  }
  // Rows a half-turn apart are the same line and would be sewn twice, so the range is trimmed by
  // steps from whichever side reaches farther past its line.
  while (hi - lo >= std::numbers::pi - h / 2) {
    if (-lo >= hi - span) {
      lo += h;
    } else {
      hi -= h;
    }
  }
  const int count = std::min(kMaxRowsPerSystem, static_cast<int>(std::floor((hi - lo) / h + 1e-9)) + 1);
  // Earlier pairs may have put rows into the list already; the thinning below must address this
  // fan's rows alone.
  const std::size_t firstRow = out.size();
  for (int i = 0; i < count; ++i) {
    const double a = alpha + sign * (lo + i * h);
    LineRow row{P, {num::cos(a), num::sin(a)}, i, 0, system, false, true, P, 0};
    out.push_back(row);
  }
  if (p.fanDensity != "normal" && p.fanDensity != "strong") return;
  // Thinning towards the pivot: pairs of rows leave level by level where
  // the rows would crowd closer than the spacing.
  const bool strong = p.fanDensity == "strong";
  // Dropping every second pair doubles the spacing, dropping every third multiplies it by 1.5, so
  // factor has to stay m / (m - 1).
  const int m = strong ? 3 : 2;
  const double factor = strong ? 1.5 : 2;
  std::vector<int> pairs;
  for (int k = 0; 2 * k < count; ++k) pairs.push_back(k);
  double k = 1;
  for (int level = 1; level <= kMaxFanLevels; ++level, k *= factor) {
    // The radius where the remaining rows, without the marked pairs, are a spacing apart. With u /
    // h = 40 mm, normal density gives 20, 10 and 5 mm, strong 26.7 and 17.8. Once the radius is no
    // larger than r0, the shape has nothing closer in to thin.
    const double E = u / (factor * k * h);
    if (E <= r0 || static_cast<int>(pairs.size()) < 2 * m) break;
    std::vector<int> kept;
    for (std::size_t pos = 0; pos < pairs.size(); ++pos) {
      // Neither the first nor the last remaining pair is ever marked, so the rows at the edges of
      // the fan keep their full length.
      const bool marked =
          pos % static_cast<std::size_t>(m) == static_cast<std::size_t>(m - 1) && pos + 1 < pairs.size();
      if (!marked) {
        kept.push_back(pairs[pos]);
        continue;
      }
      const double minR = E + kFanJitterMm * rowHash(pairs[pos], 0);
      // Both rows of a pair stop at the same radius and leave together, which keeps the
      // alternation of even rows towards the pivot and odd rows away from it. The bound on r
      // covers an odd count, where the last pair has one row.
      for (int r = 2 * pairs[pos]; r <= 2 * pairs[pos] + 1 && r < count; ++r)
        out[firstRow + static_cast<std::size_t>(r)].fanMinR = minR;
    }
    pairs = std::move(kept);
  }
}

// Rows from line A to line B, each interpolated between their ends, with
// rows parallel to A and B beyond them.
void interpolatedRows(const Shape& shape, const AngleLine& A, const AngleLine& B, int systemA, int systemB, int between,
                      double u, std::vector<LineRow>& out) {
  const Point dirA = geometry::normalized(A.end - A.start), dirB = geometry::normalized(B.end - B.start);
  const Point nA = geometry::leftNormal(dirA), nB = geometry::leftNormal(dirB);
  // Extension rows beyond A (away from B), farthest first, and beyond B.
  const double awayA = dot(B.start - A.start, nA) > 0 ? -1 : 1, awayB = dot(A.start - B.start, nB) > 0 ? -1 : 1;
  const double hiA = spreadAcross(shape, A.start, nA * awayA).second;
  const double hiB = spreadAcross(shape, B.start, nB * awayB).second;
  const int beyondA = std::min(kMaxRowsPerSystem, std::max(0, static_cast<int>(std::ceil(hiA / u))));
  const int beyondB = std::min(kMaxRowsPerSystem, std::max(0, static_cast<int>(std::ceil(hiB / u))));
  // The keys are 10 + 2k here and 11 + 2k for B, so after sorting the two sides take turns
  // outwards, behind the rows with key 0. The index is negative on this side, which lets rows be
  // ordered across the line.
  for (int k = beyondA; k >= 1; --k) out.push_back({A.start + nA * (awayA * k * u), dirA, -k, 10 + 2 * k, systemA});
  out.push_back({A.start, dirA, 0, 0, systemA, true});
  // The step in t refined so that consecutive rows lie a spacing apart where the shape is.
  const auto rowAt = [&](double t) {
    const Point s = geometry::lerp(A.start, B.start, t), e = geometry::lerp(A.end, B.end, t);
    return std::pair{s, e};
  };
  // The row's points level with the shape's extreme points along it.
  const auto extremes = [&](Point s, Point e) {
    const Point dir = geometry::normalized(e - s);
    double lo = INFINITY, hi = -INFINITY;
    for (const Point q : shape.points) {
      lo = std::min(lo, dot(q - s, dir));
      hi = std::max(hi, dot(q - s, dir));
    }
    return std::pair{s + dir * lo, s + dir * hi};
  };
  double t = 0, step = kInterpolationStart;
  int index = 1;
  while (t < 1 && index < kMaxRowsPerSystem) {
    const auto [s0, e0] = rowAt(t);
    const auto [lo, hi] = extremes(s0, e0);
    // The gap grows roughly in proportion to the step, so scaling by u / G closes in on the
    // spacing: a gap of 0.8 mm at spacing 0.4 halves the step. The refined step is the first guess
    // for the next row.
    for (int r = 0; r < kInterpolationRefinements; ++r) {
      const auto [s1, e1] = rowAt(std::min(1.0, t + step));
      // Between lines of opposing slant the interpolated ends can coincide, which leaves no
      // direction to measure; a longer step moves past that spot.
      if (distance(s1, e1) < 1e-9) {
        step *= 2;
        continue;
      }
      // The wider of the two ends counts, so the rows are not too sparse there and crowd together
      // at the other end, where awayFromPrevious later thins them. The clamp bounds how far one
      // refinement can change the step.
      const double G = std::clamp(std::max(distanceToLine(lo, s1, e1), distanceToLine(hi, s1, e1)), 1e-4, 1.0);
      step = step * u / G;
    }
    t += step;
    if (t >= 1) break;
    const auto [s, e] = rowAt(t);
    // The index advances only with a row that is kept, so the turning rows are numbered without
    // holes.
    if (distance(s, e) > 1e-9) out.push_back({s, geometry::normalized(e - s), index++, 0, between});
  }
  out.push_back({B.start, dirB, 0, 0, systemB, true});
  for (int k = 1; k <= beyondB; ++k) out.push_back({B.start + nB * (awayB * k * u), dirB, k, 11 + 2 * k, systemB});
  // Rows parallel to each line reaching towards the other: sewn last, they
  // cover what the turning rows left unowned.
  const double towardsB = spreadAcross(shape, A.start, nA * -awayA).second;
  const double towardsA = spreadAcross(shape, B.start, nB * -awayB).second;
  const int fromA = std::min(kMaxRowsPerSystem, std::max(0, static_cast<int>(std::ceil(towardsB / u))));
  const int fromB = std::min(kMaxRowsPerSystem, std::max(0, static_cast<int>(std::ceil(towardsA / u))));
  // Positive here, opposite to the rows beyond A, so that sorting system A by index walks across
  // the line in one direction. B's rows use the signs the other way round.
  for (int k = 1; k <= fromA; ++k) out.push_back({A.start - nA * (awayA * k * u), dirA, k, 10 + 2 * k, systemA});
  for (int k = 1; k <= fromB; ++k) out.push_back({B.start - nB * (awayB * k * u), dirB, -k, 11 + 2 * k, systemB});
}

// Which system owns each pixel, within one group.
class Ownership {
 public:
  // 0 means unowned, so system numbers must start at 1. The radius is 0.6 of the spacing in
  // pixels, at least 1, so stamps of adjacent rows overlap.
  Ownership(const Compartments& c, double u)
      : c_(c),
        owner_(c.raster().mask.size(), 0),
        radius_(std::max(1, static_cast<int>(num::jsRound(kOwnRadiusShare * u * kAngleLinePxPerMm)))) {
    for (int dj = -radius_; dj <= radius_; ++dj) {
      for (int di = -radius_; di <= radius_; ++di) {
        if (di * di + dj * dj <= radius_ * radius_) disc_.push_back({di, dj});
      }
    }
  }

  void own(Point a, Point b, int system) {
    // Two samples to a pixel, so that the stamps along the segment leave no hole between them.
    const int n = std::max(1, static_cast<int>(std::ceil(distance(a, b) * c_.raster().pxPerMm * 2)));
    const int w = c_.raster().w, h = c_.raster().h;
    std::pair<int, int> last{-1, -1};
    for (int k = 0; k <= n; ++k) {
      const auto [i, j] = c_.pixelOf(geometry::lerp(a, b, double(k) / n));
      if (std::pair{i, j} == last) continue;  // stamped already
      last = {i, j};
      // Away from the raster's edge the whole disc lies inside it.
      const bool whole = i >= radius_ && j >= radius_ && i < w - radius_ && j < h - radius_;
      for (const auto& [di, dj] : disc_) {
        if (!whole && !c_.inRaster(i + di, j + dj)) continue;
        int& o = owner_[static_cast<std::size_t>((j + dj) * w + i + di)];
        // The first system keeps the pixel; this is why the order of the rows decides who fills a
        // contested spot.
        if (o == 0) o = system;
      }
    }
  }

  // The stretches of the piece over pixels no other system owns.
  std::vector<Piece> free(const LineRow& row, const Piece& piece) const {
    const double stepMm = 0.5 / c_.raster().pxPerMm;
    const int n = std::max(1, static_cast<int>(std::ceil((piece.t1 - piece.t0) / stepMm)));
    std::vector<Piece> out;
    // NaN stands for no open stretch; 0 would not do, since it is a valid position on the row.
    double start = NAN;
    for (int k = 0; k <= n; ++k) {
      const double t = piece.t0 + (piece.t1 - piece.t0) * k / n;
      const auto [i, j] = c_.pixelOf(row.p + row.dir * t);
      const int o = c_.inRaster(i, j) ? owner_[static_cast<std::size_t>(j * c_.raster().w + i)] : 0;
      const bool ok = o == 0 || o == row.system;
      if (ok && std::isnan(start)) start = t;
      if (!ok && !std::isnan(start)) {
        out.push_back({start, t});
        start = NAN;
      }
    }
    // Closed at the exact end of the piece, so a fully free piece comes back unchanged.
    if (!std::isnan(start)) out.push_back({start, piece.t1});
    std::erase_if(out, [](const Piece& q) { return q.t1 - q.t0 < kMinPieceMm; });
    return out;
  }

 private:
  const Compartments& c_;
  std::vector<int> owner_;
  int radius_;
  std::vector<std::pair<int, int>> disc_;  // the pixel offsets a stamp covers
};

// The parts of the pieces farther than 0.7 u from the previous row of the
// pair where that row has pieces; short gaps merged, short pieces dropped.
std::vector<Piece> awayFromPrevious(const LineRow& row, const std::vector<Piece>& pieces, const LineRow& prev,
                                    const std::vector<Piece>& prevPieces, double u) {
  // Close means level with a piece of the previous row and within the near distance of it. Where
  // that row has a break, nothing is sewn alongside and the point is kept.
  const auto near = [&](double t) {
    const Point q = row.p + row.dir * t;
    const double along = dot(q - prev.p, prev.dir);
    const bool covered = std::any_of(prevPieces.begin(), prevPieces.end(),
                                     [&](const Piece& pp) { return along >= pp.t0 && along <= pp.t1; });
    return covered && std::fabs(geometry::cross(prev.dir, q - prev.p)) < kNearRowShare * u;
  };
  std::vector<Piece> out;
  for (const Piece& piece : pieces) {
    const int n = std::max(1, static_cast<int>(std::ceil((piece.t1 - piece.t0) / kNearRowStepMm)));
    double start = NAN;
    for (int k = 0; k <= n; ++k) {
      const double t = piece.t0 + (piece.t1 - piece.t0) * k / n;
      const bool keep = !near(t);
      if (keep && std::isnan(start)) start = t;
      if ((!keep || k == n) && !std::isnan(start)) {
        const double end = keep ? piece.t1 : t;
        if (!out.empty() && start - out.back().t1 < kMergeGapMm && start > out.back().t0) {
          out.back().t1 = end;
        } else {
          out.push_back({start, end});
        }
        start = NAN;
      }
    }
  }
  // Done after merging, so short stretches can survive together: 0 to 1 and 1.8 to 2.6 mm become
  // one of 2.6 mm, while either alone would go.
  std::erase_if(out, [](const Piece& q) { return q.t1 - q.t0 < kShortPieceMm; });
  return out;
}

// A row with the stretches it sews. The sewer points into these while sew runs, so the list must
// not change during the call.
struct SewnRow {
  LineRow row;
  std::vector<Piece> pieces;
};

// The pieces split where a neighbouring row's pieces end well inside the
// shape (more than 1.5 mm from the outline), so the sections of the two
// rows break at the same place; splits closer than 0.05 mm to a piece's
// end are skipped.
std::vector<Piece> splitAtEndsOf(const LineRow& row, std::vector<Piece> pieces, const SewnRow& neighbour,
                                 const Shape& shape) {
  std::vector<double> cuts;
  for (const Piece& np : neighbour.pieces) {
    for (const double t : {np.t0, np.t1}) {
      const Point end = neighbour.row.p + neighbour.row.dir * t;
      // Ends near the outline are where rows stop anyway; an end deep inside marks a real break
      // and is projected onto this row.
      if (shape.index.distance(end) > kShortPieceMm) cuts.push_back(dot(end - row.p, row.dir));
    }
  }
  if (cuts.empty()) return pieces;
  std::sort(cuts.begin(), cuts.end());
  std::vector<Piece> out;
  for (const Piece& piece : pieces) {
    double from = piece.t0;
    for (const double c : cuts) {
      if (c < from + kMinPieceMm || c > piece.t1 - kMinPieceMm) continue;
      // Both halves are kept and share the point c, so the split takes no length away.
      out.push_back({from, c});
      from = c;
    }
    out.push_back({from, piece.t1});
  }
  return out;
}

// A section of one system: consecutive overlapping segments. In a thinned
// fan every section is pinned: it starts with its first segment, and its
// rows run towards the pivot on even rows and away from it on odd ones.
struct SewSection {
  std::vector<std::pair<const LineRow*, Piece>> segs;
  bool pinned = false;
};

// Whether row's piece is sewn from t1 to t0 in a pinned section.
bool pinnedBackwards(const LineRow& row, const Piece& piece) {
  // With the pivot at 0 and a piece from 5 to 20, an even row runs from 20 to 5 and gives true; an
  // odd row runs from 5 to 20 and gives false.
  const double tp = dot(row.pivot - row.p, row.dir);
  const bool t0Away = std::fabs(piece.t0 - tp) >= std::fabs(piece.t1 - tp);
  const bool towardsPivot = row.index % 2 == 0;
  return towardsPivot != t0Away;
}

// Sews the sections nearest first; segments join the run over a short
// straight inside step (or, for pinned sections, over one or two
// waypoints), else a new run begins.
class Sewer {
 public:
  Sewer(const Shape& shape, const AngleLineParams& p, double longestPiece)
      : shape_(shape),
        p_(p),
        m_(std::max(0.3, p.stitchLen)),
        q_(std::max(0.3, p.rowStitchLen > 0 ? p.rowStitchLen : p.stitchLen)) {
    const bool pulled = p.pullCompMm > 0 || p.pullCompPct > 0;
    // Pull compensation pushes row ends past the outline, so the inside test must allow for the
    // largest such push. For 0.2 mm and 10 percent on a 40 mm piece it is 0.2 + 40 * 10 / 200 =
    // 2.2, plus 0.05.
    margin_ = (pulled ? p.pullCompMm + longestPiece * p.pullCompPct / 200 : 0) + 0.05;
    const double u = std::max(0.05, p.spacing);
    shortStitch_ = std::max(2 * u, kMinCrossedStitchMm);
    nearEnd_ = std::min(kCrossingNearEndMm, shortStitch_);
  }

  void sew(const std::vector<SewnRow>& rows) {
    // Sections per system: segments of consecutive rows that overlap.
    std::map<int, std::vector<const SewnRow*>> bySystem;
    for (const SewnRow& r : rows) bySystem[r.row.system].push_back(&r);
    std::vector<SewSection> sections;
    for (auto& [system, list] : bySystem) {
      // The rows arrive in priority order; sections need them in order across the fabric.
      std::sort(list.begin(), list.end(),
                [](const SewnRow* a, const SewnRow* b) { return a->row.index < b->row.index; });
      const bool thinned = std::any_of(list.begin(), list.end(), [](const SewnRow* r) { return r->row.fanMinR > 0; });
      std::vector<Row> scan;
      std::vector<const LineRow*> rowOf;
      for (const SewnRow* r : list) {
        Row row;
        // The first number is the position in rowOf and leads back from a segment to its row. The
        // positions compare between rows because each row's point has been moved level with the
        // shape's centre.
        for (const Piece& piece : r->pieces) row.push_back({static_cast<int>(rowOf.size()), 0, piece.t0, piece.t1});
        std::sort(row.begin(), row.end(), [](const RowSegment& a, const RowSegment& b) { return a.x0 < b.x0; });
        scan.push_back(std::move(row));
        rowOf.push_back(&r->row);
      }
      for (const Section& s : rowSections(scan)) {
        SewSection sec;
        sec.pinned = thinned;
        for (const RowSegment& seg : s.segs)
          sec.segs.push_back({rowOf[static_cast<std::size_t>(seg.row)], Piece{seg.x0, seg.x1}});
        sections.push_back(std::move(sec));
      }
    }
    // Waypoints: the ends of every quarter of each section's segments.
    waypoints_.clear();
    for (const SewSection& sec : sections) {
      // Ten segments give a step of 2 and so five sampled segments; fewer than eight are all
      // taken.
      const std::size_t step = std::max<std::size_t>(1, sec.segs.size() / 4);
      for (std::size_t k = 0; k < sec.segs.size(); k += step) {
        const auto& [row, piece] = sec.segs[k];
        waypoints_.push_back(row->p + row->dir * piece.t0);
        waypoints_.push_back(row->p + row->dir * piece.t1);
      }
    }
    std::vector<bool> done(sections.size(), false);
    // Each round takes the unsewn section with the nearest entry to the current point. A free
    // section offers both ends of its first and last segments, a pinned one a single entry.
    // Without a current point, the first unsewn section is taken.
    for (std::size_t n = 0; n < sections.size(); ++n) {
      std::size_t pick = 0;
      bool fromLast = false, flip = false;
      double best = INFINITY;
      for (std::size_t s = 0; s < sections.size(); ++s) {
        if (done[s]) continue;
        if (current_.empty()) {
          pick = s;
          break;
        }
        for (const bool last : {false, true}) {
          if (last && sections[s].pinned) continue;
          const auto& [row, piece] = last ? sections[s].segs.back() : sections[s].segs.front();
          for (const bool atEnd : {false, true}) {
            if (sections[s].pinned && atEnd != pinnedBackwards(*row, piece)) continue;
            const double d = distance(current_.back(), row->p + row->dir * (atEnd ? piece.t1 : piece.t0));
            if (d < best) best = d, pick = s, fromLast = last, flip = atEnd;
          }
        }
      }
      done[pick] = true;
      const SewSection& sec = sections[pick];
      auto segs = sec.segs;
      if (fromLast) std::reverse(segs.begin(), segs.end());
      bool forward = !(sec.pinned ? pinnedBackwards(*segs.front().first, segs.front().second) : flip);
      for (const auto& [row, piece] : segs) {
        // Pinned rows take their direction from their index and the pivot, others simply alternate
        // so that the thread turns at the row's end.
        if (sec.pinned) forward = !pinnedBackwards(*row, piece);
        sewSegment(*row, piece, forward, sec.pinned);
        forward = !forward;
      }
    }
  }

  std::vector<Line> finish() {
    closeRun();
    std::vector<Line> out;
    const double tiny = tinyStitchLength(m_);
    const auto inside = [&](Point a, Point b) { return insideSegment(a, b, shape_.index, margin_); };
    for (std::size_t r = 0; r < runs_.size(); ++r) {
      // Points within 0.2 mm of an earlier one are snapped onto it.
      std::map<std::pair<long, long>, std::vector<Point>> grid;
      Line snapped;
      std::vector<bool> keep;
      for (std::size_t k = 0; k < runs_[r].size(); ++k) {
        Point q = runs_[r][k];
        // Cells as wide as the snap distance, so a point within it can only be in the same cell or
        // one of the eight around it.
        const long ci = static_cast<long>(std::floor(q.x / kSnapMm)), cj = static_cast<long>(std::floor(q.y / kSnapMm));
        bool moved = false;
        for (long di = -1; di <= 1 && !moved; ++di) {
          for (long dj = -1; dj <= 1 && !moved; ++dj) {
            const auto it = grid.find({ci + di, cj + dj});
            if (it == grid.end()) continue;
            for (const Point e : it->second) {
              // Snapped only where the stitches on both sides stay within the length.
              const bool fits = (snapped.empty() || distance(snapped.back(), e) <= m_) &&
                                (k + 1 == runs_[r].size() || distance(e, runs_[r][k + 1]) <= m_);
              if (fits && distance(e, q) < kSnapMm) {
                q = e;
                moved = true;
                break;
              }
            }
          }
        }
        // Only points left in place enter the grid, so points snap to an original position and
        // can't drift along a chain of neighbours.
        if (!moved) grid[{ci, cj}].push_back(q);
        if (!snapped.empty() && snapped.back() == q) {
          // The point merged away may have been a row end; its mark moves to the one that stays,
          // so flags and points still match.
          if (rowEnds_[r][k]) keep.back() = true;
          continue;
        }
        snapped.push_back(q);
        keep.push_back(rowEnds_[r][k]);
      }
      Line clean = dropTinyStitches(snapped, tiny, m_, inside, &keep);
      if (clean.size() >= 2) out.push_back(std::move(clean));
    }
    return out;
  }

 private:
  const Shape& shape_;
  const AngleLineParams& p_;
  double m_, q_, margin_ = 0.05;
  double shortStitch_ = kMinCrossedStitchMm, nearEnd_ = kCrossingNearEndMm;
  Line current_;
  // Grows together with current_ and currentTravel_, one entry to each point; straightTravel and
  // finish read them by the same index.
  std::vector<bool> currentEnds_;
  std::vector<std::uint8_t> currentTravel_;  // the stitch ending at the point is travel
  std::vector<Line> runs_;
  std::vector<std::vector<bool>> rowEnds_;
  std::vector<Point> waypoints_;

  void closeRun() {
    if (current_.size() >= 2) {
      runs_.push_back(std::move(current_));
      rowEnds_.push_back(std::move(currentEnds_));
    }
    // Clearing also settles the vectors that were just moved from, and drops a run of a single
    // point, which has no stitch.
    current_.clear();
    currentEnds_.clear();
    currentTravel_.clear();
  }

  // A straight travel line inside the shape that crosses no sewn stitch of
  // the current run, short stitches and crossings near a stitch's ends aside.
  bool straightTravel(Point a, Point b) const {
    if (!insideSegment(a, b, shape_.index, margin_)) return false;
    const double minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
    const double minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
    for (std::size_t i = 1; i < current_.size(); ++i) {
      if (currentTravel_[i]) continue;
      const Point c = current_[i - 1], d = current_[i];
      // Stitches whose bounding box misses that of the travel can't cross it, which spares the
      // exact test for most of a long run.
      if (std::max(c.x, d.x) < minX || std::min(c.x, d.x) > maxX || std::max(c.y, d.y) < minY ||
          std::min(c.y, d.y) > maxY)
        continue;
      const geometry::SegmentSides sides = geometry::segmentSides(a, b, c, d);
      if (!sides.properCrossing() || distance(c, d) < shortStitch_) continue;
      // With an end zone of 0.8 mm, a 10 mm stitch crossed 3 mm along blocks the travel, and one
      // crossed 0.5 mm along does not.
      const double along = sides.alongCd() * distance(c, d);
      if (along < nearEnd_ || distance(c, d) - along < nearEnd_) continue;
      return false;
    }
    return true;
  }

  // Travel from the current point to the target over one or two waypoints
  // (without the current point and the target), cheapest first.
  std::optional<Line> waypointTravel(Point target) const {
    const Point from = current_.back();
    // For a stitch length of 3 mm and a target 2 mm away the limit is 12 mm, not 7, so close
    // targets still leave room for a detour.
    const double limit = std::max(4 * m_, kWaypointDetour * distance(from, target));
    std::vector<std::pair<double, std::size_t>> near;
    for (std::size_t k = 0; k < waypoints_.size(); ++k) {
      const double cost = distance(from, waypoints_[k]) + distance(waypoints_[k], target);
      if (cost <= limit) near.push_back({cost, k});
    }
    std::sort(near.begin(), near.end());
    if (near.size() > kMaxWaypoints) near.resize(kMaxWaypoints);
    std::vector<bool> reachable(near.size(), false);
    for (std::size_t k = 0; k < near.size(); ++k) {
      const Point w = waypoints_[near[k].second];
      // Remembered for the search over two waypoints, which needs a reachable first leg and would
      // otherwise test it again.
      reachable[k] = straightTravel(from, w);
      if (reachable[k] && straightTravel(w, target)) return Line{w};
    }
    for (std::size_t k = 0; k < near.size() && k < kWaypointPairs; ++k) {
      if (!reachable[k]) continue;
      const Point w = waypoints_[near[k].second];
      std::vector<std::pair<double, std::size_t>> second;
      for (std::size_t j = 0; j < waypoints_.size(); ++j) {
        if (j != near[k].second) second.push_back({distance(w, waypoints_[j]) + distance(waypoints_[j], target), j});
      }
      const std::size_t count = std::min(kWaypointPairs, second.size());
      std::partial_sort(second.begin(), second.begin() + static_cast<long>(count), second.end());
      for (std::size_t j = 0; j < count; ++j) {
        const Point v = waypoints_[second[j].second];
        if (straightTravel(w, v) && straightTravel(v, target)) return Line{w, v};
      }
    }
    return std::nullopt;
  }

  // Travel to q in stitches of at most the stitch length.
  void travelTo(Point q) {
    const Point from = current_.back();
    // Places just the points between; the caller adds q. For 7 mm at a length of 3, two points
    // split the way into three stitches of 2.33 mm.
    const int n = static_cast<int>(std::ceil(distance(from, q) / m_));
    for (int s = 1; s < n; ++s) {
      current_.push_back(geometry::lerp(from, q, double(s) / n));
      currentEnds_.push_back(false);
      currentTravel_.push_back(true);
    }
  }

  void sewSegment(const LineRow& row, Piece piece, bool forward, bool pinned) {
    // The percentage is shared between both ends, hence 200: a 10 mm piece with 0.1 mm and 10
    // percent grows by 0.6 mm at each end.
    const double grow = p_.pullCompMm + (piece.t1 - piece.t0) * p_.pullCompPct / 200;
    piece.t0 -= grow;
    piece.t1 += grow;
    const int n = std::abs(row.index);  // extension rows count outwards from their line
    std::optional<RowJitter> jitter;
    if (p_.offsetRule.jitterMm() > 0) jitter = RowJitter{n, p_.offsetRule.jitterMm()};
    std::vector<double> ts = rowNeedles(piece.t0, piece.t1, q_, p_.offsetRule.offset(n, q_), jitter);
    // Needles are placed before the order is turned, so the offset pattern doesn't depend on which
    // way the row is sewn.
    if (!forward) std::reverse(ts.begin(), ts.end());
    Line pts;
    for (const double t : ts) pts.push_back(row.p + row.dir * t);
    if (p_.rowCollector) p_.rowCollector({row, pts});
    if (pts.size() < 2) return;
    bool travel = false;  // the first point is reached by travel
    if (!current_.empty()) {
      const double d = distance(current_.back(), pts.front());
      // Close enough to join without travel. Otherwise a straight travel is tried, then waypoints
      // for pinned rows, and failing these the run is closed and the row starts a new one.
      if (d <= kJoinMm) {
        // The first point is dropped unless that stretches the next stitch past the length.
        if (distance(current_.back(), pts[1]) <= m_) pts.erase(pts.begin());
        currentEnds_.back() = true;
      } else if (d <= 2 * m_ && straightTravel(current_.back(), pts.front())) {
        travelTo(pts.front());
        travel = true;
      } else if (const auto via = pinned ? waypointTravel(pts.front()) : std::nullopt) {
        for (const Point w : *via) {
          travelTo(w);
          current_.push_back(w);
          currentEnds_.push_back(false);
          currentTravel_.push_back(true);
        }
        travelTo(pts.front());
        travel = true;
      } else {
        closeRun();
      }
    }
    for (std::size_t k = 0; k < pts.size(); ++k) {
      current_.push_back(pts[k]);
      currentEnds_.push_back(k == 0 || k + 1 == pts.size());
      currentTravel_.push_back(k == 0 && travel);
    }
  }
};

}  // namespace

std::vector<Line> angleLineFill(const Rings& rings, const std::vector<AngleLine>& input, const AngleLineParams& p) {
  if (input.empty() || rings.empty()) return {};
  const Shape shape(rings);
  // Written as negated comparisons so that a NaN extent is turned away along with an empty one.
  if (shape.points.empty() || !(shape.box.width() > 0) || !(shape.box.height() > 0)) return {};
  const double u = std::max(0.05, p.spacing);
  // Each line points the way the one before it does.
  std::vector<AngleLine> lines = input;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (dot(lines[i].end - lines[i].start, lines[i - 1].end - lines[i - 1].start) < 0)
      std::swap(lines[i].start, lines[i].end);
  }
  // A line without length has no direction to normalise. Line indices and system numbers below
  // refer to the list after this removal.
  std::erase_if(lines, [](const AngleLine& l) { return distance(l.start, l.end) < 1e-9; });
  if (lines.empty()) return {};
  const int lineCount = static_cast<int>(lines.size());
  const Compartments compartments(rings, lines);
  double spread = 1;
  for (const Point q : shape.points) spread = std::max(spread, distance(q, shape.points.front()));

  double longest = 0;
  std::vector<std::vector<SewnRow>> sewnGroups;
  std::set<int> sewnLines;
  for (const auto& group : groupsOf(compartments, lines)) {
    const std::vector<int>& bounding = group.first;
    const std::set<int>& regions = group.second;
    std::vector<LineRow> rows;
    if (bounding.size() == 1) {
      const AngleLine& line = lines[static_cast<std::size_t>(bounding[0])];
      // Rows parallel to a line belong to system 1 + its index, rows between a pair to 1 +
      // lineCount + the first index. With three lines these are 1 to 3 and from 4 upwards, so a
      // number above lineCount tells the second kind.
      parallelRows(shape, line.start, geometry::normalized(line.end - line.start), u, 1 + bounding[0], rows);
    } else {
      for (std::size_t k = 0; k + 1 < bounding.size(); ++k) {
        const int a = bounding[k], b = bounding[k + 1];
        AngleLine A = lines[static_cast<std::size_t>(a)], B = lines[static_cast<std::size_t>(b)];
        // The group's neighbours need not be neighbours in the input, so B is turned to agree with
        // A once more, on a local copy.
        if (dot(B.end - B.start, A.end - A.start) < 0) std::swap(B.start, B.end);
        const Point dA = geometry::normalized(A.end - A.start), dB = geometry::normalized(B.end - B.start);
        const double denom = geometry::cross(dA, dB);
        bool fanned = false;
        if (std::fabs(denom) > 1e-9) {
          // The crossing of the two endless lines: for A along x from the origin and B upwards
          // from (10, -5), it is (10, 0).
          const Point P = A.start + dA * (geometry::cross(B.start - A.start, dB) / denom);
          const double toShape = shape.index.contains(P) ? 0 : shape.index.distance(P);
          if (toShape < kFanReachShare * spread) {
            fanRows(shape, P, dA, dB, k == 0, k + 2 == bounding.size(), 1 + lineCount + a, p, rows);
            fanned = true;
          }
        }
        if (!fanned) interpolatedRows(shape, A, B, 1 + a, 1 + b, 1 + lineCount + a, u, rows);
      }
    }
    // Every row's point at the foot of the perpendicular from the centre.
    const Point centre = shape.centre();
    // Positions along neighbouring rows then start from comparable places, which the sections rely
    // on. A fan row's point leaves the pivot here, so the pivot is kept in its own field.
    for (LineRow& row : rows) row.p = row.p + row.dir * dot(centre - row.p, row.dir);
    std::stable_sort(rows.begin(), rows.end(), [](const LineRow& x, const LineRow& y) {
      if (x.procKey != y.procKey) return x.procKey < y.procKey;
      if (x.system != y.system) return x.system < y.system;
      return x.index < y.index;
    });

    Ownership owners(compartments, u);
    std::vector<SewnRow> sewn;
    std::map<int, std::size_t> lastOfSystem;  // the system's row sewn last
    for (const LineRow& row : rows) {
      const bool onLine = row.onLine;
      if (onLine && sewnLines.count(row.system)) continue;
      std::vector<Piece> pieces = piecesInside(row, shape);
      if (!row.fan) pieces = cutAtLines(row, std::move(pieces), lines);
      std::erase_if(pieces, [&](const Piece& piece) {
        // Rows outside fans have been cut at the lines, so the middle of a piece speaks for all of
        // it. Pieces in another group's regions are left to that group.
        return !regions.count(compartments.labelNear(row.p + row.dir * ((piece.t0 + piece.t1) / 2)));
      });
      if (row.fan && row.fanMinR > 0) {
        // Thinned rows stop short of the pivot.
        const double tp = dot(row.pivot - row.p, row.dir);
        std::vector<Piece> clipped;
        for (const Piece& piece : pieces) {
          // With the pivot at 0 and a radius of 20, a piece from -30 to 40 becomes -30 to -20 and
          // 20 to 40.
          if (piece.t0 < tp - row.fanMinR) clipped.push_back({piece.t0, std::min(piece.t1, tp - row.fanMinR)});
          if (piece.t1 > tp + row.fanMinR) clipped.push_back({std::max(piece.t0, tp + row.fanMinR), piece.t1});
        }
        std::erase_if(clipped, [](const Piece& q) { return q.t1 - q.t0 < kMinPieceMm; });
        pieces = std::move(clipped);
      }
      const bool interpolated = !onLine && !row.fan && row.procKey == 0 && row.system > lineCount;
      const bool afterAnother = interpolated && lastOfSystem.count(row.system);
      if (afterAnother) {
        // The reference stays valid because sewn does not grow until the end of the loop body.
        const SewnRow& prev = sewn[lastOfSystem[row.system]];
        pieces = awayFromPrevious(row, pieces, prev.row, prev.pieces, u);
      }
      if (!onLine) {
        std::vector<Piece> owned;
        for (const Piece& piece : pieces) {
          for (const Piece& f : owners.free(row, piece)) owned.push_back(f);
        }
        pieces = std::move(owned);
      }
      if (afterAnother) pieces = splitAtEndsOf(row, std::move(pieces), sewn[lastOfSystem[row.system]], shape);
      if (pieces.empty()) continue;
      for (const Piece& piece : pieces) {
        // Claimed after the last cut, so stretches that were dropped stay free for later systems.
        owners.own(row.p + row.dir * piece.t0, row.p + row.dir * piece.t1, row.system);
        longest = std::max(longest, piece.t1 - piece.t0);
      }
      if (onLine) sewnLines.insert(row.system);
      if (!onLine) lastOfSystem[row.system] = sewn.size();
      sewn.push_back({row, std::move(pieces)});
    }
    // Each turning row split at the ends of the next row of its pair, last first.
    std::map<int, std::vector<std::size_t>> turning;
    for (std::size_t k = 0; k < sewn.size(); ++k) {
      const LineRow& r = sewn[k].row;
      if (!r.onLine && !r.fan && r.procKey == 0 && r.system > lineCount) turning[r.system].push_back(k);
    }
    for (const auto& [system, list] : turning) {
      // Starts at the last row but one. The row after it is already split, so a break found late
      // in the pair carries back row by row towards the first.
      for (std::size_t k = list.size() - 1; k-- > 0;) {
        SewnRow& row = sewn[list[k]];
        row.pieces = splitAtEndsOf(row.row, std::move(row.pieces), sewn[list[k + 1]], shape);
      }
    }
    sewnGroups.push_back(std::move(sewn));
  }
  // Created after the groups are done, because its margin depends on the longest piece of them
  // all.
  Sewer sewer(shape, p, longest);
  for (const auto& group : sewnGroups) sewer.sew(group);
  return sewer.finish();
}

}  // namespace engine::stitch::fill
