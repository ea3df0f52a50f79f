/*
 * Builds a smoothed copy of a closed path, or returns nothing when the path is open, too small,
 * too thin or has centre lines that double each other. The cheap tests on anchors and thickness
 * run before the skeleton is traced. Each subpath is then flattened, averaged along its length
 * between corners and thinned, and the overlap test is repeated on the result.
 */
#include "engine/stitch/satin/smoothed_satin_path.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"
#include "engine/stitch/satin/arc_line.h"
#include "engine/stitch/satin/skeleton_branches.h"

namespace engine::stitch::satin {

namespace {

constexpr double kFlattenMm = 0.05;
constexpr double kMinDiagonalMm = 4;
constexpr double kMinSmoothMm = 0.05;
constexpr double kMaxOverlap = 0.05;
constexpr double kCornerDeg = 50;
constexpr double kCornerArmMm = 0.25;
constexpr double kWindow = 1.5;
constexpr double kThinMm = 0.005;

bool anyOverlap(const geometry::Rings& rings) { return parallelShare(skeletonBranches(rings)) > kMaxOverlap; }

// The closed line resampled every `step`, its corners kept and every other
// point the mean of the points within `reach` on both sides, up to a corner.
Line smoothedRing(const Line& ring, double step, double reach) {
  const ArcLine line(ring, true);
  const double len = line.length();
  const int n = static_cast<int>(std::ceil(len / step));
  if (n < 3) return ring;
  std::vector<Point> pts(static_cast<std::size_t>(n));
  std::vector<bool> corner(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double s = len * i / n;
    const Point p = line.pointAt(s);
    pts[static_cast<std::size_t>(i)] = p;
    // The turn is measured between two 0.25 mm arms, not between neighbouring samples, so a corner
    // is judged alike at any step. Near the start and end of the ring the arms reach outside 0 to
    // len.
    const Point d0 = p - line.pointAt(s - kCornerArmMm), d1 = line.pointAt(s + kCornerArmMm) - p;
    const double turn = turnDeg(d0, d1);
    corner[static_cast<std::size_t>(i)] = turn >= kCornerDeg;
  }
  const int window = std::max(1, static_cast<int>(std::floor(reach / (len / n))));
  Line out;
  for (int i = 0; i < n; ++i) {
    if (corner[static_cast<std::size_t>(i)]) {
      out.push_back(pts[static_cast<std::size_t>(i)]);
      continue;
    }
    Point sum = pts[static_cast<std::size_t>(i)];
    int count = 1;
    for (int side : {-1, 1}) {
      for (int k = 1; k <= window; ++k) {
        // The remainder of a negative number is negative in C++, hence the second one: with n =
        // 100, index -1 becomes 99. Stopping at a corner keeps points beyond it from rounding off
        // the edge that leads up to it.
        const std::size_t j = static_cast<std::size_t>(((i + side * k) % n + n) % n);
        if (corner[j]) break;
        sum = sum + pts[j];
        ++count;
      }
    }
    out.push_back(sum * (1.0 / count));
  }
  return out;
}

}  // namespace

// Holes take away area but add perimeter, so a ring comes out thinner than a disc. A circle gives
// its diameter, and a 20 x 2 bar 160 / 44, about 3.6, so long strips approach twice their width.
double ringsThickness(const geometry::Rings& rings) {
  const std::vector<bool> holes = geometry::holeFlags(rings);
  double area = 0, perimeter = 0;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const double a = std::abs(geometry::signedArea(rings[i]));
    area += holes[i] ? -a : a;
    perimeter += geometry::polylineLength(rings[i], true);
  }
  return perimeter > 0 && area > 0 ? 4 * area / perimeter : 0;
}

std::optional<model::Path> smoothedSatinPath(const model::Path& path) {
  std::vector<Point> anchors;
  for (const model::Subpath& sub : path.subpaths) {
    if (!sub.closed) return std::nullopt;
    for (const model::Anchor& a : sub.anchors) anchors.push_back(a.p);
  }
  if (anchors.empty()) return std::nullopt;
  const geometry::Bounds box = geometry::pointsBounds(anchors);
  const double diagonal = std::hypot(box.maxX - box.minX, box.maxY - box.minY);
  if (!(diagonal >= kMinDiagonalMm)) return std::nullopt;
  const geometry::Rings rings = geometry::pathRings(path, kFlattenMm);
  // The strength follows the size but is held to an eighth of the thickness: a diagonal of 20 mm
  // asks for 0.2, and a thickness of 1.2 lowers it to 0.15. Shapes thinner than 0.4 mm fall below
  // the minimum and are refused.
  const double f = std::min(std::clamp(0.01 * diagonal, 0.08, 0.3), ringsThickness(rings) / 8);
  if (!(f >= kMinSmoothMm) || anyOverlap(rings)) return std::nullopt;
  model::Path out;
  geometry::Rings smoothRings;
  for (const model::Subpath& sub : path.subpaths) {
    const Line ring = geometry::flattenSubpath(sub, kFlattenMm);
    if (ring.size() < 3) return std::nullopt;
    // Dense samples, thinned where they lie on a line: far fewer anchors
    // to flatten, key and index again.
    const Line smooth = geometry::simplifyRing(smoothedRing(ring, std::max(kMinSmoothMm, f / 4), kWindow * f), kThinMm);
    model::Subpath s;
    s.closed = true;
    for (Point p : smooth) s.anchors.push_back({p, std::nullopt, std::nullopt, false});
    out.subpaths.push_back(std::move(s));
    smoothRings.push_back(smooth);
  }
  // Moving the outlines changes the skeleton, so the smoothed rings have to pass the same test as
  // the original ones.
  if (anyOverlap(smoothRings)) return std::nullopt;
  return out;
}

}  // namespace engine::stitch::satin
