/*
 * Decides whether a list of stitches is a fill and, if so, measures it. detectFill takes the
 * longest unbroken run of stitches, builds its convex hull and refuses the run on cheap tests of
 * count, area and sewn length before paying for an outline. The hull then serves three more times:
 * its area gives the row spacing and the scale of the alpha radius, and the hull itself can stand
 * in as the outline.
 */
#include "engine/plan/fill_detection.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/delaunay.h"
#include "engine/geometry/dominant_direction.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/raster_outline.h"
#include "engine/geometry/ring.h"

namespace engine::plan {
namespace {

using geometry::Point;
using geometry::Ring;
using geometry::Rings;

// Alpha shapes cost a triangulation: past this many points every k-th one
// outlines the run just as well and keeps the time bounded.
constexpr std::size_t kMaxOutlinePoints = 4000;

// A command other than a stitch ends the run. The last run has no such command after it, so it is
// compared on return; of equally long runs the earliest wins.
std::vector<Point> longestStitchRun(const std::vector<Stitch>& stitches) {
  std::vector<Point> best;
  std::vector<Point> run;
  for (const Stitch& s : stitches) {
    if (s.cmd == Command::Stitch) {
      run.push_back({s.x, s.y});
      continue;
    }
    if (run.size() > best.size()) best = run;
    run.clear();
  }
  return run.size() > best.size() ? run : best;
}

double sewnLength(const std::vector<Point>& points) {
  double total = 0;
  for (std::size_t i = 1; i < points.size(); i++) total += geometry::distance(points[i - 1], points[i]);
  return total;
}

// Two points farthest apart are corners of the hull, so comparing its corners pairwise is enough
// and far cheaper than comparing the whole run.
double diameter(const Ring& hull) {
  double best = 0;
  for (std::size_t i = 0; i < hull.size(); i++)
    for (std::size_t j = i + 1; j < hull.size(); j++) best = std::max(best, geometry::distance(hull[i], hull[j]));
  return best;
}

double totalArea(const Rings& rings) {
  double total = 0;
  for (const Ring& r : rings) total += std::abs(geometry::signedArea(r));
  return total;
}

// The alpha shape at growing radii, accepted once its largest ring holds
// 80 % of the area of all its rings; a small, compact fill is outlined by
// its hull instead. Where no radius gives a ring, the closing on a grid
// outlines the points; the hull is the last resort.
Rings outline(const std::vector<Point>& run, const Ring& hull, double hullArea, double diam) {
  std::vector<Point> points;
  // Rounded up, so the limit holds: 4001 points give k = 2 and 2001 points kept.
  const std::size_t k = (run.size() + kMaxOutlinePoints - 1) / kMaxOutlinePoints;
  for (std::size_t i = 0; i < run.size(); i += std::max<std::size_t>(k, 1)) points.push_back(run[i]);
  // About the distance between neighbours if the points were spread evenly over the hull; the
  // radii are multiples of it.
  double base = std::sqrt(hullArea / static_cast<double>(points.size()));
  if (!(base > 0) || !std::isfinite(base)) base = geometry::medianStep(points);
  std::optional<Ring> chosen;
  std::optional<Ring> firstFound;
  const geometry::AlphaComplex complex(points);
  for (double factor : {2.2, 3.0, 4.2, 6.0}) {
    Rings rings = complex.rings(std::max(0.6, base * factor));
    if (rings.empty() || rings.front().size() < 3) continue;
    if (!firstFound) firstFound = rings.front();
    if (std::abs(geometry::signedArea(rings.front())) >= 0.8 * totalArea(rings)) {
      chosen = rings.front();
      break;
    }
  }
  // No radius met the 80 % share, so the ring from the smallest radius that gave one is used.
  if (!chosen) chosen = firstFound;
  if (chosen) {
    const double reference = hullArea > 0 ? hullArea : 1;
    if (diam > 0 && diam < 6 && std::abs(geometry::signedArea(*chosen)) >= 0.8 * reference) {
      if (hull.size() >= 3) return {hull};
    }
    return {*chosen};
  }
  if (Rings rings = geometry::rasterOutline(points); !rings.empty()) return rings;
  if (hull.size() >= 3) return {hull};
  return {};
}

}  // namespace

Ring convexHull(std::vector<Point> points) {
  std::sort(points.begin(), points.end(), [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  // Sorting has put equal points side by side, which unique needs. Points all on one line leave
  // two in the end, which detectFill reads as no area.
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() < 3) return points;
  Ring hull(2 * points.size());
  std::size_t k = 0;
  auto turn = [&](Point o, Point a, Point b) { return geometry::cross(a - o, b - o); };
  for (const Point& p : points) {
    while (k >= 2 && turn(hull[k - 2], hull[k - 1], p) <= 0) k--;
    hull[k++] = p;
  }
  // The way back starts at the last point but one, since the last is already placed. The bound k +
  // 1 keeps this pass from removing points of the lower chain.
  for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) k--;
    hull[k++] = points[i];
  }
  // The way back ends on the starting point, so its second copy is dropped.
  hull.resize(k - 1);
  return hull;
}

std::optional<FillRegion> detectFill(const std::vector<Stitch>& stitches, std::size_t minPoints) {
  const std::vector<Point> run = longestStitchRun(stitches);
  if (run.size() < minPoints) return std::nullopt;
  const Ring hull = convexHull(run);
  if (hull.size() < 3) return std::nullopt;
  const double hullArea = std::abs(geometry::signedArea(hull));
  if (hullArea < 0.8) return std::nullopt;
  const double sewn = sewnLength(run);
  const double diam = diameter(hull);
  if (diam <= 0 || sewn / diam < 4.5) return std::nullopt;
  Rings boundary = outline(run, hull, hullArea, diam);
  if (boundary.empty()) return std::nullopt;
  FillRegion out;
  out.angleRad = geometry::dominantDirection(run);
  // Rows a distance d apart sew about area / d of thread path, so area / length gives d back: 400
  // mm² sewn with 1000 mm lies 0.4 mm apart.
  out.spacingMm = sewn > 0 ? std::clamp(hullArea / sewn, 0.2, 2.0) : 0.5;
  out.boundary = std::move(boundary);
  return out;
}

}  // namespace engine::plan
