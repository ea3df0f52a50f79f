/*
 * Measures how far a stitch runs along stitches recorded earlier, and uses that to move or
 * straighten travel so that lines do not pile up. Recorded pieces sit in a list, and a coarse grid
 * points into it; an overlap query collects pieces from nearby cells and adds up their
 * projections. Spreading walks a line in order and records as it goes, so whichever line is passed
 * in later is the one that moves. The shortcut search reads earlier travel but records nothing,
 * which leaves recording to its caller.
 */
#include "engine/stitch/fill/travel.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/polyline.h"

namespace engine::stitch::fill {

namespace {

using geometry::distance;

constexpr double kCellMm = 4;
constexpr double kNearLineMm = 0.22;
constexpr double kParallelCos = 0.98;
constexpr double kMinOverlapSegmentMm = 0.1;
constexpr std::int64_t kMaxCells = 256;

constexpr std::size_t kShortcutMinPoints = 8;
constexpr std::size_t kShortcutMaxPoints = 2048;
constexpr std::size_t kShortcutKeptEnds = 3;
constexpr std::size_t kShortcutReach = 64;
constexpr double kShortcutGainMm = 0.1;
constexpr double kShortStitchMm = 0.4;

std::int64_t cellOf(double v) { return static_cast<std::int64_t>(std::floor(v / kCellMm)); }
// Row in the upper 32 bits, column in the lower. The mask stops the sign bits of a negative column
// from spilling into the row half.
std::int64_t cellKey(std::int64_t x, std::int64_t y) { return (y << 32) ^ (x & 0xffffffff); }

struct CellBox {
  std::int64_t x0, y0, x1, y1;
  std::int64_t count() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
};

CellBox cellsOf(Point a, Point b) {
  // Recording and querying both widen the box by the near-line distance, so parallel lines on
  // either side of a cell border still share a cell. A horizontal segment at y = 3.9 reaches 4.12
  // and is filed in rows 0 and 1.
  return {cellOf(std::min(a.x, b.x) - kNearLineMm), cellOf(std::min(a.y, b.y) - kNearLineMm),
          cellOf(std::max(a.x, b.x) + kNearLineMm), cellOf(std::max(a.y, b.y) + kNearLineMm)};
}

double pathLength(const Line& points, std::size_t from, std::size_t to) {
  double len = 0;
  for (std::size_t k = from + 1; k <= to; ++k) len += distance(points[k - 1], points[k]);
  return len;
}

int shortStitches(const Line& points) {
  int n = 0;
  for (std::size_t k = 1; k < points.size(); ++k) n += distance(points[k - 1], points[k]) < kShortStitchMm ? 1 : 0;
  return n;
}

constexpr double kOffsetPieceMm = 1;
constexpr double kOffsetTaperMm = 1.5;
constexpr double kMinMitre = 0.5;
constexpr double kSeparations[] = {0.55, -0.55, 1.1, -1.1};
constexpr double kSeparationGainMm = 0.5;
constexpr double kSeparatedEnoughMm = 0.1;
constexpr double kSpreadMinStretchMm = 3;
constexpr double kSpreadOverlapMm = 0.7;
constexpr double kSpreadOverlapShare = 0.6;
constexpr double kStraightenDeviationMm = 0.3;
constexpr double kMinChordMm = 1e-6;

// Every segment divided into pieces of at most len.
Line cutInto(const Line& points, double len) {
  if (points.empty()) return points;
  Line out{points.front()};
  for (std::size_t k = 1; k < points.size(); ++k) {
    // Subtracting 1e-9 keeps rounding noise from adding a piece to an exact multiple of len. With
    // len 1, a 2.5 mm segment becomes three pieces of 0.83 mm; a zero-length one still yields one.
    const int steps = std::max(1, static_cast<int>(std::ceil(distance(points[k - 1], points[k]) / len - 1e-9)));
    for (int s = 1; s <= steps; ++s)
      out.push_back(geometry::lerp(points[k - 1], points[k], static_cast<double>(s) / steps));
  }
  return out;
}

}  // namespace

void TravelSeparator::record(Point a, Point b) {
  const auto index = static_cast<std::uint32_t>(pieces_.size());
  pieces_.push_back({a, b});
  const CellBox box = cellsOf(a, b);
  // Pieces covering too many cells go to a list that each query checks in full. A diagonal across
  // 100 by 100 mm spans at least 26 by 26 cells, well over 256.
  if (box.count() > kMaxCells) {
    wide_.push_back(index);
    return;
  }
  for (std::int64_t y = box.y0; y <= box.y1; ++y) {
    for (std::int64_t x = box.x0; x <= box.x1; ++x) cells_[cellKey(x, y)].push_back(index);
  }
}

void TravelSeparator::recordLine(const Line& points) {
  for (std::size_t k = 1; k < points.size(); ++k) record(points[k - 1], points[k]);
}

void TravelSeparator::clear() {
  pieces_.clear();
  cells_.clear();
  wide_.clear();
}

double TravelSeparator::overlap(Point a, Point b) const {
  const double len = distance(a, b);
  if (len < kMinOverlapSegmentMm || pieces_.empty()) return 0;
  const Point dir = (b - a) * (1 / len);
  std::vector<std::uint32_t> near = wide_;
  const CellBox box = cellsOf(a, b);
  if (box.count() > kMaxCells) {
    for (std::uint32_t i = 0; i < pieces_.size(); ++i) near.push_back(i);
  } else {
    for (std::int64_t y = box.y0; y <= box.y1; ++y) {
      for (std::int64_t x = box.x0; x <= box.x1; ++x) {
        auto it = cells_.find(cellKey(x, y));
        if (it != cells_.end()) near.insert(near.end(), it->second.begin(), it->second.end());
      }
    }
  }
  std::sort(near.begin(), near.end());
  near.erase(std::unique(near.begin(), near.end()), near.end());
  std::vector<std::pair<double, double>> spans;
  for (std::uint32_t i : near) {
    const Piece& p = pieces_[i];
    const double plen = distance(p.a, p.b);
    if (plen <= 0) continue;
    if (std::fabs(geometry::dot(p.b - p.a, dir)) / plen < kParallelCos) continue;
    if (std::fabs(geometry::cross(dir, p.a - a)) > kNearLineMm ||
        std::fabs(geometry::cross(dir, p.b - a)) > kNearLineMm)
      continue;
    double t0 = geometry::dot(p.a - a, dir), t1 = geometry::dot(p.b - a, dir);
    if (t0 > t1) std::swap(t0, t1);
    t0 = std::max(0.0, t0);
    t1 = std::min(len, t1);
    if (t1 > t0) spans.push_back({t0, t1});
  }
  std::sort(spans.begin(), spans.end());
  // Sweeps the sorted spans, adding just the part past the farthest end so far. Spans 0 to 3 and 2
  // to 5 give 3 + 2 = 5, so stacked pieces are not counted twice.
  double covered = 0, reach = -INFINITY;
  for (const auto& [s, e] : spans) {
    const double from = std::max(s, reach);
    if (e > from) covered += e - from;
    reach = std::max(reach, e);
  }
  return covered;
}

double TravelSeparator::overlapLength(const Line& points) const {
  double total = 0;
  for (std::size_t k = 1; k < points.size(); ++k) total += overlap(points[k - 1], points[k]);
  return total;
}

Line TravelSeparator::offset(const Line& points, double d) const {
  const Line pieces = cutInto(points, kOffsetPieceMm);
  if (pieces.size() < 3) return pieces;
  std::vector<double> along(pieces.size(), 0);
  for (std::size_t k = 1; k < pieces.size(); ++k) along[k] = along[k - 1] + distance(pieces[k - 1], pieces[k]);
  const double total = along.back();
  Line out{pieces.front()};
  for (std::size_t k = 1; k + 1 < pieces.size(); ++k) {
    const Point n1 = geometry::leftNormal(geometry::normalized(pieces[k] - pieces[k - 1]));
    const Point n2 = geometry::leftNormal(geometry::normalized(pieces[k + 1] - pieces[k]));
    const Point mitre = geometry::normalized(n1 + n2);
    const double factor = geometry::dot(mitre, n1);
    // Rises from 0 at either end to 1 at 1.5 mm along, so the moved line still meets its
    // neighbours. A point 0.75 mm in moves by half of d.
    const double taper = std::min({1.0, along[k] / kOffsetTaperMm, (total - along[k]) / kOffsetTaperMm});
    Point q = pieces[k];
    // Dividing by the cosine of half the turn puts the point at the full distance from both
    // adjoining segments: at a 90 degree corner 0.55 mm becomes 0.78 mm. Past a 120 degree turn
    // the move would exceed twice d, so the point stays.
    if (factor >= kMinMitre) {
      const Point moved = pieces[k] + mitre * (d * taper / factor);
      // The second test takes the next point unmoved. If that point stays put, its stitch has been
      // checked here; if it moves, the next round checks it from out.back().
      if (safe(out.back(), moved) && safe(moved, pieces[k + 1])) q = moved;
    }
    out.push_back(q);
  }
  out.push_back(pieces.back());
  return out;
}

Line TravelSeparator::separated(const Line& stretch) const {
  // A stitch is acceptable when safe or when it lies on the stretch itself.
  TravelSeparator own;
  own.recordLine(stretch);
  const auto acceptable = [&](const Line& line) {
    for (std::size_t k = 1; k < line.size(); ++k) {
      const double len = distance(line[k - 1], line[k]);
      // Points that offset leaves in place can keep stitches that fail the safe test. They pass
      // when they lie on the given stretch, which would be sewn there anyway.
      if (!safe(line[k - 1], line[k]) && own.overlap(line[k - 1], line[k]) < len - 1e-9) return false;
    }
    return true;
  };
  Line best = stretch;
  double bestOverlap = overlapLength(stretch);
  for (double d : kSeparations) {
    if (bestOverlap < kSeparatedEnoughMm) break;
    Line candidate = offset(stretch, d);
    if (!acceptable(candidate)) continue;
    // Straightening and cutting make new stitches, hence the second test below. Cutting comes last
    // because straightenRun passes an overlong single stitch through.
    candidate = cutInto(straightenRun(candidate, maxLen_, safe_), maxLen_);
    if (!acceptable(candidate)) continue;
    const double o = overlapLength(candidate);
    // Each side has to beat the best so far, not the original: once 6 mm has dropped to 2 mm, the
    // next candidate needs less than 1.5 mm.
    if (o < bestOverlap - kSeparationGainMm) {
      best = std::move(candidate);
      bestOverlap = o;
    }
  }
  return best;
}

Line TravelSeparator::spread(const Line& points) {
  if (points.size() < 2) return points;
  Line out{points.front()};
  const auto overlapping = [&](Point a, Point b) {
    const double len = distance(a, b);
    return len >= kMinOverlapSegmentMm && overlap(a, b) >= std::min(kSpreadOverlapMm, kSpreadOverlapShare * len);
  };
  std::size_t k = 1;
  while (k < points.size()) {
    if (!overlapping(points[k - 1], points[k])) {
      record(points[k - 1], points[k]);
      out.push_back(points[k]);
      ++k;
      continue;
    }
    // The stretch of consecutive overlapping stitches from here.
    std::size_t end = k;
    while (end + 1 < points.size() && overlapping(points[end], points[end + 1])) ++end;
    // Starts at the point before the first overlapping stitch, which is already in out, so copying
    // begins at s = 1. Both end points survive separated, so the stitches around the stretch still
    // connect.
    Line stretch(points.begin() + (k - 1), points.begin() + end + 1);
    if (geometry::polylineLength(stretch, false) >= kSpreadMinStretchMm) stretch = separated(stretch);
    for (std::size_t s = 1; s < stretch.size(); ++s) {
      record(stretch[s - 1], stretch[s]);
      out.push_back(stretch[s]);
    }
    k = end + 1;
  }
  return out;
}

// A greedy walk: the scan from i stops at the first point that fails, even if a farther one would
// pass. When no chord works, the next point is taken untested, which keeps the original stitch and
// guarantees progress.
Line straightenRun(const Line& points, double maxLen, const SafeSegment& safe) {
  if (points.size() < 3) return points;
  Line out{points.front()};
  std::size_t i = 0;
  while (i + 1 < points.size()) {
    std::size_t reach = i + 1;
    for (std::size_t j = i + 2; j < points.size(); ++j) {
      const Point a = points[i], b = points[j];
      const double chord = distance(a, b);
      bool ok = chord <= maxLen && chord > kMinChordMm;
      for (std::size_t m = i + 1; ok && m < j; ++m) {
        const double t = geometry::dot(points[m] - a, b - a) / (chord * chord);
        // Requiring the projection to fall inside the chord preserves out-and-back travel. For
        // positions 0, 3, 1 on a line, the chord from 0 to 1 gives t = 3, so the point at 3 is
        // kept.
        ok = t >= 0 && t <= 1 && geometry::distanceToSegment(points[m], a, b) <= kStraightenDeviationMm;
      }
      ok = ok && (!safe || safe(a, b));
      if (!ok) break;
      reach = j;
    }
    out.push_back(points[reach]);
    i = reach;
  }
  return out;
}

double selfOverlap(const Line& points) {
  TravelSeparator own;
  double total = 0;
  for (std::size_t k = 1; k < points.size(); ++k) {
    // Measured before recording, so a stitch does not count against itself. Going 5 mm out and the
    // same way back gives 5.
    total += own.overlap(points[k - 1], points[k]);
    own.record(points[k - 1], points[k]);
  }
  return total;
}

Line shortcutTravel(const Line& points, double stitchLen, const ShortcutTests& tests) {
  const std::size_t n = points.size();
  if (n < kShortcutMinPoints || n > kShortcutMaxPoints || !(stitchLen > 0)) return points;
  const auto earlierOverlap = [&](Point a, Point b) { return tests.earlier ? tests.earlier->overlap(a, b) : 0.0; };
  Line out(points.begin(), points.begin() + kShortcutKeptEnds);
  bool took = false;
  int lookAheads = 0;
  std::size_t r = kShortcutKeptEnds - 1;
  const std::size_t lastStart = n - kShortcutKeptEnds;  // the third-to-last point
  while (r < lastStart) {
    bool found = false;
    const std::size_t top = std::min(n - 1 - kShortcutKeptEnds, r + kShortcutReach);
    // Tries the farthest point first. The look-ahead budget covers the whole line, not one start;
    // once it is spent, the remaining points are copied unchanged.
    for (std::size_t m = top; m >= r + 2 && lookAheads < kShortcutLookAheads; --m) {
      ++lookAheads;
      const Point a = points[r], b = points[m];
      const double chord = distance(a, b);
      const auto g = static_cast<std::size_t>(std::ceil(chord / stitchLen));
      // g is the chord's stitch count and may not exceed the number replaced. Six 1 mm steps
      // alternating right and up have a chord of 4.24 mm; at stitchLen 3 that makes two stitches
      // of 2.12 mm. Coinciding ends give 0 and are skipped.
      if (g < 1 || g > m - r) continue;
      if (chord > pathLength(points, r, m) - kShortcutGainMm) continue;
      if (tests.outlineClear && !tests.outlineClear(a, b)) continue;
      if (tests.crossesFill && tests.crossesFill(a, b)) continue;
      double replaced = 0;
      for (std::size_t k = r + 1; k <= m; ++k) replaced += earlierOverlap(points[k - 1], points[k]);
      if (earlierOverlap(a, b) > replaced) continue;
      for (std::size_t k = 1; k <= g; ++k) out.push_back(geometry::lerp(a, b, static_cast<double>(k) / g));
      r = m;
      took = found = true;
      break;
    }
    if (!found) {
      ++r;
      out.push_back(points[r]);
    }
  }
  for (std::size_t k = r + 1; k < n; ++k) out.push_back(points[k]);
  if (!took || out.size() > n) return points;
  if (pathLength(out, 0, out.size() - 1) > pathLength(points, 0, n - 1) - kShortcutGainMm) return points;
  if (shortStitches(out) > shortStitches(points)) return points;
  // Chords were compared with earlier travel alone. Overlap with the rest of the same line shows
  // once they are all in place, so these totals decide whether the original is kept.
  const double before = (tests.earlier ? tests.earlier->overlapLength(points) : 0) + selfOverlap(points);
  const double after = (tests.earlier ? tests.earlier->overlapLength(out) : 0) + selfOverlap(out);
  return after <= before ? out : points;
}

}  // namespace engine::stitch::fill
