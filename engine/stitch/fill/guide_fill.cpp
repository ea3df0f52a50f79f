/*
 * Turns a guide curve into fill geometry in two independent ways. Along the guide, a pixel grid of
 * distances to the lengthened guide is contoured at evenly spaced levels; the contours are cut to
 * the shape, ordered from one side of the guide to the other, resampled into stitches and chained
 * into runs, and the result is cached by its inputs. Across the guide, the curve is resampled
 * evenly, its signed turning is smoothed and split where the bend reverses, and a long
 * perpendicular line is laid at chosen samples. Points enter and leave in millimetres; pixels are
 * used only inside the grid work.
 */
#include "engine/stitch/fill/guide_fill.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/geometry/affine.h"
#include "engine/geometry/keys.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/raster_fields.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/stitch/fill/run_cleanup.h"

namespace engine::stitch::fill {

namespace {

using geometry::distance;
using geometry::dot;
using geometry::Line;
using geometry::Point;
using geometry::Rings;

// Names ending in Mm are millimetres and those ending in Px are grid pixels, whose size depends on
// the resolution chosen for each fill.
constexpr double kBoxMarginMm = 1;
constexpr double kMinGuidePx = 2;
constexpr int kMinCells = 8;
constexpr double kGuideExtendMm = 4;
constexpr double kSampleStepPx = 0.3;
constexpr int kBorderCells = 2;
constexpr std::size_t kSimplifyAbovePoints = 8;
constexpr double kSimplifyMm = 0.02;
constexpr double kMinPieceMm = 0.35;
constexpr double kJoinReachMm = 12;
constexpr double kJoinReachSpacings = 2.5;
constexpr double kMinFirstStitchMm = 0.1;
constexpr std::size_t kGuideCacheEntries = 32;

// The constants from here on serve guideAcrossLines. Its sample counts are steps of about half a
// millimetre, so a gap of 6 samples is roughly 3 mm of guide.
constexpr double kAcrossStepMm = 0.5;
constexpr int kSmoothHalf = 3;
constexpr double kReversalDeg = 10;
constexpr int kCutGapSamples = 6;
constexpr double kStretchTurnDeg = 5;
constexpr double kLineReachMm = 2;
constexpr double kSameLineMm = 0.5;

geometry::Bounds boundsOf(const Rings& rings, const std::vector<Point>& guide) {
  geometry::Bounds box;
  for (const auto& r : rings) {
    for (const Point q : r) box.add(q);
  }
  for (const Point q : guide) box.add(q);
  return box;
}

// The guide without repeated points, lengthened at both ends along its end directions.
std::vector<Point> extendedGuide(const std::vector<Point>& guide, double by) {
  std::vector<Point> g;
  for (const Point q : guide) {
    // Dropping coincident neighbours keeps the end directions below from being taken between equal
    // points. A guide that collapses to one point is returned unextended, and the caller tests for
    // that.
    if (g.empty() || distance(g.back(), q) > 1e-9) g.push_back(q);
  }
  if (g.size() < 2) return g;
  g.insert(g.begin(), g[0] + geometry::normalized(g[0] - g[1]) * by);
  // The front insertion has already shifted the indices, but the second-to-last element is still
  // an original guide point, even when the guide had only two.
  g.push_back(g.back() + geometry::normalized(g.back() - g[g.size() - 2]) * by);
  return g;
}

// The inside parts of a polyline, cut where it crosses the outline.
std::vector<Line> insideParts(const Line& line, const geometry::RegionIndex& index) {
  std::vector<Line> out;
  Line current;
  // Ends the current part and clears the buffer, which also makes the moved-from vector reusable.
  // Single points are discarded.
  const auto close = [&]() {
    if (current.size() >= 2) out.push_back(std::move(current));
    current.clear();
  };
  for (std::size_t k = 1; k < line.size(); ++k) {
    const Point a = line[k - 1], b = line[k];
    const std::vector<double> cuts = index.segmentCuts(a, b);
    for (std::size_t c = 1; c < cuts.size(); ++c) {
      const Point from = geometry::lerp(a, b, cuts[c - 1]), to = geometry::lerp(a, b, cuts[c]);
      // The midpoint decides for the whole span, because the span's own ends may lie exactly on
      // the outline. An inside span extends the current part even across the joints of the input
      // line.
      if (!index.contains(geometry::lerp(from, to, 0.5))) {
        close();
        continue;
      }
      if (current.empty()) current.push_back(from);
      if (distance(current.back(), to) > 0) current.push_back(to);
    }
  }
  close();
  return out;
}

// A piece's key is the side (1 or -1) times the level index plus one, so the innermost rows get -1
// and 1 and the next ones -2 and 2. Without the plus one, both innermost rows would share key 0
// and be mixed together.
struct GuidePiece {
  int key = 0;       // side x (level + 1): the rows in order across the guide
  int position = 0;  // the nearest guide sample
  Line points;
};

// The polyline lengthened by `by` at both ends.
Line lengthened(Line line, double by) {
  if (line.size() < 2 || by <= 0) return line;
  line.front() = line.front() + geometry::normalized(line[0] - line[1]) * by;
  line.back() = line.back() + geometry::normalized(line.back() - line[line.size() - 2]) * by;
  return line;
}

// Needle points every u along the line, the first stitch o long.
Line resampledFrom(const Line& line, double u, double o) {
  const geometry::PolylineWalker walk(line, false);
  const double total = walk.length();
  Line out{line.front()};
  // With u = 3, o = 1.5 and a 10 mm line the points fall at 0, 1.5, 4.5, 7.5 and 10, so the last
  // stitch takes up the remainder. An offset of 0.1 mm or less, or one as long as the line, is
  // ignored in favour of a full first stitch. The line must not be empty.
  double s = o > kMinFirstStitchMm && o < total ? o : u;
  for (; s < total; s += u) out.push_back(walk.at(s).p);
  if (distance(out.back(), line.back()) > 0) out.push_back(line.back());
  return out;
}

}  // namespace

namespace {

// The cache key: the rings, the guide, the parameters and the offset rule
// as it places rows 0, 1 and 7 (which tells the rules apart).
std::string alongKey(const Rings& rings, const std::vector<Point>& guide, const GuideAlongParams& p) {
  std::string key = geometry::ringKey(rings) + "#" + geometry::ringKey({guide});
  // The same lower limit as in sewAlongGuide, so the offset rule is probed at the stitch length
  // that the sewing will really use. A new parameter that changes the rows must also enter this
  // key, or stale rows would be returned.
  const double u = std::max(0.3, p.stitchLen);
  for (const double v : {p.spacing, p.stitchLen, p.pullCompMm, p.pullCompPct, p.offsetRule.offset(0, u),
                         p.offsetRule.offset(1, u), p.offsetRule.offset(7, u)}) {
    key += "#" + num::numberToText(v);
  }
  return key + (p.gradientMode ? "#g" : "#s");
}

std::vector<Line> sewAlongGuide(const Rings& rings, const std::vector<Point>& guide, const GuideAlongParams& p);

}  // namespace

std::vector<Line> guideAlongFill(const Rings& rings, const std::vector<Point>& guide, const GuideAlongParams& p) {
  if (rings.empty() || guide.size() < 2) return {};
  // Entries are weighted by the bytes of their points. An empty result from the sewing is cached
  // too, while the early return for missing input never reaches the cache.
  static geometry::SharedWeightedCache<std::vector<Line>> cache(kGuideCacheEntries);
  const std::string key = alongKey(rings, guide, p);
  if (const auto* hit = cache.find(key)) return *hit;
  std::vector<Line> runs = sewAlongGuide(rings, guide, p);
  std::size_t points = 0;
  for (const Line& run : runs) points += run.size();
  cache.insert(key, runs, points * sizeof(Point));
  return runs;
}

namespace {

std::vector<Line> sewAlongGuide(const Rings& rings, const std::vector<Point>& guide, const GuideAlongParams& p) {
  // The lower limits keep the level spacing and the resampling step positive, so the loops that
  // advance by them always progress.
  const double h = std::max(0.05, p.spacing), u = std::max(0.3, p.stitchLen);
  geometry::Bounds box = boundsOf(rings, guide);
  box.minX -= kBoxMarginMm, box.minY -= kBoxMarginMm, box.maxX += kBoxMarginMm, box.maxY += kBoxMarginMm;
  // The resolution drops by one pixel per mm until the grid fits the cell limit. A box of 200 by
  // 200 mm, margins included, needs 1601 x 1601 cells at 8, which is too many, and 1401 x 1401 at
  // 7, still too many, so it settles at 6 with 1201 x 1201 = 1442401. If even 2 is too fine, there
  // is no fill.
  double res = kGuidePxPerMm;
  // Counted in doubles, so a huge box is rejected before its sides are converted to int.
  const auto cells = [&](double r) { return (std::floor(box.width() * r) + 1) * (std::floor(box.height() * r) + 1); };
  while (res > kMinGuidePx && cells(res) > kMaxGuideCells) res = std::max(kMinGuidePx, res - 1);
  if (cells(res) > kMaxGuideCells) return {};
  const int w = static_cast<int>(std::floor(box.width() * res)) + 1,
            hgt = static_cast<int>(std::floor(box.height() * res)) + 1;
  if (w < kMinCells || hgt < kMinCells) return {};
  // Grid cell i stands for the exact position minX + i / res, not for a cell centre, so the two
  // conversions are plain inverses of each other.
  const auto toPx = [&](Point q) { return Point{(q.x - box.minX) * res, (q.y - box.minY) * res}; };
  const auto toMm = [&](Point q) { return Point{box.minX + q.x / res, box.minY + q.y / res}; };

  // The guide sampled finely in pixels, reaching past the box at both ends.
  const std::vector<Point> extended =
      extendedGuide(guide, geometry::length(Point{box.width(), box.height()}) + kGuideExtendMm);
  // The extension is longer than the box diagonal, so both guide ends lie outside the box. The
  // contours then run on beside the guide instead of curling round its ends within the shape.
  if (extended.size() < 2) return {};
  const geometry::PolylineWalker walk(extended, false);
  std::vector<Point> samples, tangents;
  // Samples lie 0.3 px apart, closer than the cells, so the distance to the nearest sample stands
  // in for the distance to the curve itself.
  const double stepMm = kSampleStepPx / res;
  for (double s = 0; s <= walk.length(); s += stepMm) {
    const auto at = walk.at(s);
    samples.push_back(toPx(at.p));
    tangents.push_back(at.tangent);
  }
  std::vector<int> nearest;
  std::vector<double> d = geometry::distanceToPoints(samples, w, hgt, &nearest);
  double reach = 0;
  for (int j = 0; j < hgt; ++j) {
    for (int i = 0; i < w; ++i) {
      const std::size_t c = static_cast<std::size_t>(j) * static_cast<std::size_t>(w) + static_cast<std::size_t>(i);
      // The box margin is 1 mm, or 2 cells at the coarsest resolution, so these raised cells lie
      // outside the shape. They are left out of reach too, otherwise the 1e9 would let the levels
      // run on to their maximum count.
      if (i < kBorderCells || j < kBorderCells || i >= w - kBorderCells || j >= hgt - kBorderCells) {
        d[c] = 1e9;  // far, so that every level closes inside the box
      } else if (std::isfinite(d[c])) {
        reach = std::max(reach, d[c]);
      }
    }
  }
  std::vector<double> levels;
  for (int n = 0; n < kMaxGuideLevels; ++n) {
    // Rows start half a spacing from the guide. With 0.4 mm they lie at 0.2, 0.6 and 1.0 mm on
    // each side, so the two innermost rows are also 0.4 mm apart and none lies on the guide
    // itself.
    const double level = (h / 2 + n * h) * res;
    if (level > reach) break;
    levels.push_back(level);
  }
  const geometry::RegionIndex index(rings);
  const auto traced = geometry::isoLines(d, w, hgt, levels, geometry::Saddle::Mean);
  std::vector<GuidePiece> pieces;
  for (std::size_t n = 0; n < traced.size(); ++n) {
    for (const geometry::IsoLine& iso : traced[n]) {
      Line line;
      for (const Point q : iso.points) line.push_back(toMm(q));
      // Repeating the first point makes the closing segment an ordinary one, so it is cut against
      // the outline like the rest.
      if (iso.closed && !line.empty()) line.push_back(line.front());
      if (line.size() > kSimplifyAbovePoints) line = geometry::simplify(line, kSimplifyMm);
      for (Line& part : insideParts(line, index)) {
        if (geometry::polylineLength(part, false) < kMinPieceMm) continue;
        // One traced line can hold rows from both sides of the guide, so side and position are
        // decided for each part after cutting, from the grid cell nearest its midpoint.
        const Point mid = geometry::PolylineWalker(part, false).at(geometry::polylineLength(part, false) / 2).p;
        const Point px = toPx(mid);
        const int ci = std::clamp(static_cast<int>(std::lround(px.x)), 0, w - 1);
        const int cj = std::clamp(static_cast<int>(std::lround(px.y)), 0, hgt - 1);
        const int k =
            nearest[static_cast<std::size_t>(cj) * static_cast<std::size_t>(w) + static_cast<std::size_t>(ci)];
        if (k < 0) continue;
        const double side =
            geometry::cross(tangents[static_cast<std::size_t>(k)], px - samples[static_cast<std::size_t>(k)]) >= 0 ? 1
                                                                                                                   : -1;
        pieces.push_back({static_cast<int>(side) * static_cast<int>(n + 1), k, std::move(part)});
      }
    }
  }
  // Ascending keys run from the farthest row on the negative side, past the guide, to the farthest
  // on the positive side. Within a row the position only settles which piece comes first; the pass
  // below may reorder the rest.
  std::stable_sort(pieces.begin(), pieces.end(), [](const GuidePiece& a, const GuidePiece& b) {
    return a.key != b.key ? a.key < b.key : a.position < b.position;
  });
  // Within a key, each next piece is the one with an end nearest the last one's far end.
  for (std::size_t start = 0; start < pieces.size();) {
    std::size_t end = start;
    while (end < pieces.size() && pieces[end].key == pieces[start].key) ++end;
    for (std::size_t k = start + 1; k < end; ++k) {
      const Point from = pieces[k - 1].points.back();
      std::size_t best = k;
      double bestD = INFINITY;
      for (std::size_t c = k; c < end; ++c) {
        const double dc = std::min(distance(from, pieces[c].points.front()), distance(from, pieces[c].points.back()));
        if (dc < bestD) bestD = dc, best = c;
      }
      std::swap(pieces[k], pieces[best]);
      // Turning the chosen piece so that its nearer end leads makes points.back() the far end,
      // which the next round measures from. On equal distances the earlier candidate wins.
      if (distance(from, pieces[k].points.back()) < distance(from, pieces[k].points.front())) {
        std::reverse(pieces[k].points.begin(), pieces[k].points.end());
      }
    }
    start = end;
  }

  // Sewing: rows in order, each joined to the last over a short inside step.
  const double joinReach = std::max(kJoinReachMm, kJoinReachSpacings * h);
  const double tiny = tinyStitchLength(u);
  const auto inside = [&](Point a, Point b) { return insideSegment(a, b, index); };
  std::vector<Line> runs;
  Line current;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    Line piece = pieces[k].points;
    // Until a piece has been kept there is no end to compare with, so the parity of k decides.
    // Afterwards the end nearer to the last stitch leads, which gives the back-and-forth order of
    // rows.
    const bool reverse =
        current.empty() ? k % 2 == 1 : distance(piece.back(), current.back()) < distance(piece.front(), current.back());
    if (reverse) std::reverse(piece.begin(), piece.end());
    const double length = geometry::polylineLength(piece, false);
    // The percentage is shared between the two ends. A 20 mm piece with 10 percent and 0.2 mm
    // grows by 1.2 mm at each end. The length has to be measured before the lengthening.
    piece = lengthened(std::move(piece), p.pullCompMm + p.pullCompPct / 100 * length / 2);
    // The offset rule counts pieces, not keys, so two pieces of one row split by a hole get
    // successive offsets.
    const int row = static_cast<int>(k);
    piece = dropTinyStitches(resampledFrom(piece, u, p.offsetRule.offset(row, u)), tiny, u, inside);
    if (piece.size() < 2) continue;
    if (!current.empty() && !p.gradientMode && distance(current.back(), piece.front()) <= joinReach &&
        insideSegment(current.back(), piece.front(), index)) {
      const double gap = distance(current.back(), piece.front());
      // A 7 mm gap at u = 3 takes 3 steps, adding points at one and two thirds before the piece's
      // own first point. With no gap nothing is added, and the piece's first point is skipped
      // because it repeats the last stitch.
      const int steps = static_cast<int>(std::ceil(gap / u));
      const Point from = current.back();
      for (int s = 1; s < steps; ++s) current.push_back(geometry::lerp(from, piece.front(), double(s) / steps));
      current.insert(current.end(), piece.begin() + (gap > 0 ? 0 : 1), piece.end());
      continue;
    }
    if (current.size() >= 2) runs.push_back(std::move(current));
    current = std::move(piece);
  }
  if (current.size() >= 2) runs.push_back(std::move(current));
  return runs;
}

}  // namespace

std::vector<AngleLine> guideAcrossLines(const std::vector<Point>& guide, const Rings& rings) {
  if (guide.size() < 2) return {};
  const geometry::PolylineWalker walk(guide, false);
  const double total = walk.length();
  // Written as a negation so that a NaN length is turned away together with zero.
  if (!(total > 0)) return {};
  // Rounding down makes the step at least 0.5 mm on all but very short guides: 10.2 mm gives 21
  // samples 0.51 mm apart. Both guide ends are always sampled.
  const int n = std::max(2, static_cast<int>(std::floor(total / kAcrossStepMm)) + 1);
  std::vector<Point> pts;
  for (int k = 0; k < n; ++k) pts.push_back(walk.at(total * k / (n - 1)).p);
  std::vector<Point> tangent(pts.size());
  for (std::size_t k = 0; k < pts.size(); ++k) {
    tangent[k] = geometry::normalized(pts[std::min(k + 1, pts.size() - 1)] - pts[k > 0 ? k - 1 : 0]);
  }
  // Signed turning between consecutive tangents, smoothed over 7 samples.
  std::vector<double> turn(pts.size(), 0), smooth(pts.size(), 0);
  for (std::size_t k = 1; k < pts.size(); ++k) {
    turn[k] =
        geometry::radToDeg(num::atan2(geometry::cross(tangent[k - 1], tangent[k]), dot(tangent[k - 1], tangent[k])));
  }
  for (std::size_t k = 0; k < pts.size(); ++k) {
    double sum = 0;
    int count = 0;
    // Near the ends the window holds fewer samples, and dividing by the actual count keeps the
    // average from being pulled towards zero there.
    for (int o = -kSmoothHalf; o <= kSmoothHalf; ++o) {
      const long j = static_cast<long>(k) + o;
      if (j < 0 || j >= static_cast<long>(pts.size())) continue;
      sum += turn[static_cast<std::size_t>(j)];
      ++count;
    }
    smooth[k] = sum / count;
  }
  // Cuts where the turning changes its sense for good.
  std::vector<std::size_t> cuts;
  // sense is the sign of the current bend, accumulated the degrees turned against it so far, and
  // reversalStart the sample where that counter-turn began.
  double sense = 0, accumulated = 0;
  std::size_t reversalStart = 0, lastCut = 0;
  for (std::size_t k = 1; k < pts.size(); ++k) {
    const double s = smooth[k];
    if (s == 0) continue;
    if (sense == 0) {
      sense = s > 0 ? 1 : -1;
      continue;
    }
    // A sample in the old sense wipes the counter-turn, so a wobble makes no cut. Smoothed turns
    // of -4, -4 and -3 in a positive bend reach 11 degrees on the third, and the cut goes back to
    // the first of them.
    if ((s > 0) == (sense > 0)) {
      accumulated = 0;
      continue;
    }
    if (accumulated == 0) reversalStart = k;
    accumulated += std::fabs(s);
    if (accumulated >= kReversalDeg && reversalStart >= lastCut + kCutGapSamples) {
      // A reversal close to the guide's end makes no cut, as the end gets a line anyway, but the
      // sense still flips.
      if (reversalStart + kCutGapSamples < pts.size()) cuts.push_back(reversalStart);
      lastCut = reversalStart;
      sense = -sense;
      accumulated = 0;
    }
  }
  std::vector<std::size_t> positions{0};
  std::vector<std::size_t> bounds{0};
  for (const std::size_t c : cuts) bounds.push_back(c);
  bounds.push_back(pts.size() - 1);
  for (std::size_t b = 1; b < bounds.size(); ++b) {
    double turned = 0;
    // The raw turning is summed with its sign, so opposite bends cancel. A stretch over samples 0
    // to 40 that turns 90 degrees gets a line at 20 besides those at its ends; a straight one gets
    // only the ends.
    for (std::size_t k = bounds[b - 1] + 1; k <= bounds[b]; ++k) turned += turn[k];
    if (std::fabs(turned) >= kStretchTurnDeg) positions.push_back((bounds[b - 1] + bounds[b]) / 2);
    positions.push_back(bounds[b]);
  }
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  if (positions.size() > static_cast<std::size_t>(kMaxGuideLines)) {
    std::vector<std::size_t> thinned;
    for (int k = 0; k < kMaxGuideLines; ++k) {
      // The even picks keep the first and last positions. Of 47 positions, every second one
      // remains, which makes 24.
      thinned.push_back(
          positions[static_cast<std::size_t>(std::lround(double(k) * (positions.size() - 1) / (kMaxGuideLines - 1)))]);
    }
    positions = std::move(thinned);
  }
  const geometry::Bounds box = boundsOf(rings, guide);
  const double reach = geometry::length(Point{box.width(), box.height()}) + kLineReachMm;
  std::vector<AngleLine> lines;
  for (const std::size_t k : positions) {
    const Point n{-tangent[k].y, tangent[k].x};
    const AngleLine line{pts[k] - n * reach, pts[k] + n * reach};
    // Both ends must be close to those of the last kept line, so lines that cross or fan out from
    // a shared point stay.
    if (!lines.empty() && distance(line.start, lines.back().start) < kSameLineMm &&
        distance(line.end, lines.back().end) < kSameLineMm) {
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace engine::stitch::fill
