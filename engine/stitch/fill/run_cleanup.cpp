/*
 * Thins out needle points that lie too close together, in two independent passes.
 * collapseTinyStitches, which cleanFillRun calls, reduces a small group to one of its points and
 * tests the new stitches against a region index. dropTinyStitches leaves out single points and
 * takes its inside test from the caller. No pass moves a point: what comes out is a selection of
 * the input in its order.
 */
#include "engine/stitch/fill/run_cleanup.h"

#include <algorithm>

#include "engine/geometry/polyline.h"
#include "engine/stitch/rows.h"

namespace engine::stitch::fill {

namespace {

constexpr double kShortStitchMm = 0.4;
constexpr double kEdgeReachMm = 0.3;
constexpr int kMaxCollapseGroup = 3;
constexpr double kSkipDeviationMm = 0.4;

using geometry::distance;

// Merging lengthens the stitches on both sides of a group, so the new ones must keep to the stitch
// length and stay inside the region.
bool fits(Point a, Point b, const CleanupParams& p, const geometry::RegionIndex& index) {
  return distance(a, b) <= p.stitchMm && insideSegment(a, b, index, p.toleranceMm);
}

}  // namespace

Line collapseTinyStitches(const Line& run, const CleanupParams& p, const geometry::RegionIndex& index) {
  Line out;
  const std::size_t n = run.size();
  std::size_t i = 0;
  while (i < n) {
    // The group: run[i] and the points after it while each is closer than
    // 0.4 mm to its successor.
    std::size_t j = i;
    while (j + 1 < n && distance(run[j], run[j + 1]) < kShortStitchMm) ++j;
    const std::size_t size = j - i + 1;
    // Lone points, groups of more than three and a run that is one single group are copied as they
    // are.
    if (size == 1 || size > kMaxCollapseGroup || size == n) {
      for (std::size_t k = i; k <= j; ++k) out.push_back(run[k]);
      i = j + 1;
      continue;
    }
    // Two points of the group at the outline are the ends of neighbouring
    // rows turning there: merged, a row would stop short of the edge.
    std::vector<double> toOutline(size);
    std::size_t atOutline = 0;
    for (std::size_t k = i; k <= j; ++k) {
      toOutline[k - i] = index.distance(run[k]);
      atOutline += toOutline[k - i] <= p.toleranceMm + kEdgeReachMm;
    }
    if (atOutline >= 2) {
      for (std::size_t k = i; k <= j; ++k) out.push_back(run[k]);
      i = j + 1;
      continue;
    }
    // A group at the start keeps its first point and one at the end its last, so the ends of the
    // run stay put. Between them the point nearest the outline is kept, the earlier one on a tie.
    std::size_t keep = i;
    if (j == n - 1) {
      keep = j;
    } else if (i > 0) {
      double best = INFINITY;
      for (std::size_t k = i; k <= j; ++k) {
        if (toOutline[k - i] < best) {
          best = toOutline[k - i];
          keep = k;
        }
      }
    }
    const bool beforeFits = out.empty() || fits(out.back(), run[keep], p, index);
    // The next group may keep a point other than run[j + 1]; its own beforeFits then tests the
    // stitch that really results.
    const bool afterFits = j + 1 >= n || fits(run[keep], run[j + 1], p, index);
    if (beforeFits && afterFits) {
      out.push_back(run[keep]);
    } else {
      for (std::size_t k = i; k <= j; ++k) out.push_back(run[k]);
    }
    i = j + 1;
  }
  return out.size() < 2 ? run : out;
}

Line cleanFillRun(const Line& run, const CleanupParams& p, const geometry::RegionIndex& index) {
  return collapseTinyStitches(run, p, index);
}

// 30 percent of the stitch length, held between 0.6 and 1.3 mm: 3 mm gives 0.9, 1 mm gives 0.6 and
// 5 mm gives 1.3.
double tinyStitchLength(double stitchLen) { return std::min(1.3, std::max(0.6, 0.3 * stitchLen)); }

// The first and last points are always kept. Points past the end of `protect`, or all of them when
// it is null, count as unprotected.
Line dropTinyStitches(const Line& points, double minLen, double maxChord, const ChordInside& inside,
                      const std::vector<bool>* protect) {
  if (points.size() < 3) return points;
  Line out{points.front()};
  std::vector<Point> skipped;
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    const Point p = points[i], next = points[i + 1];
    const bool isProtected = protect && i < protect->size() && (*protect)[i];
    bool skip = !isProtected && distance(out.back(), p) < minLen && distance(out.back(), next) <= maxChord;
    if (skip) {
      skip = geometry::distanceToSegment(p, out.back(), next) <= kSkipDeviationMm;
      // Each further skip changes the chord, so the points already left out are measured again;
      // otherwise small deviations could add up along a curve.
      for (std::size_t k = 0; skip && k < skipped.size(); ++k) {
        skip = geometry::distanceToSegment(skipped[k], out.back(), next) <= kSkipDeviationMm;
      }
      skip = skip && inside(out.back(), next);
    }
    if (skip) {
      skipped.push_back(p);
    } else {
      out.push_back(p);
      // The next chord starts at the point just kept, so the earlier skipped points no longer
      // matter.
      skipped.clear();
    }
  }
  out.push_back(points.back());
  return out;
}

}  // namespace engine::stitch::fill
