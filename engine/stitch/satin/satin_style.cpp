/*
 * Chooses how a path is sewn by measuring its geometry once and caching the answer. The
 * measurements go into a Shape, a pure decision turns that into the automatic style, and an
 * explicit request for centre lines then adjusts the result. A contour request skips both
 * measuring and cache.
 */
#include "engine/stitch/satin/satin_style.h"

#include <algorithm>
#include <map>

#include "engine/geometry/keys.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/stitch/satin/rail_column.h"
#include "engine/stitch/satin/ribbon_band.h"
#include "engine/stitch/satin/ring_column.h"
#include "engine/stitch/satin/satin_params.h"
#include "engine/stitch/satin/skeleton_branches.h"

namespace engine::stitch::satin {

namespace {

constexpr std::size_t kCacheEntries = 512;
constexpr std::size_t kCacheBytes = 16000000;
constexpr double kFlattenMm = 0.05;
constexpr double kProbeSpacingMm = 0.5;

struct Shape {
  bool rails = false;
  bool branches = false;
  bool smallRings = false;
  bool allClosed = true;
  double area = 0;
  double perimeter = 0;
  double largerSide = 0;
};

Shape analyse(const model::Path& path) {
  Shape s;
  for (const model::Subpath& sub : path.subpaths) s.allClosed = s.allClosed && sub.closed;
  const geometry::Rings rings = geometry::pathRings(path, kFlattenMm);
  std::vector<Branch> branches;
  double widestBranch = 0;
  // Skeletons are taken from closed outlines only, so a path with any open sub-path keeps branches
  // and smallRings false.
  if (s.allClosed && !rings.empty()) {
    branches = skeletonBranches(rings);
    for (const Branch& b : branches) {
      for (double w : b.widths) widestBranch = std::max(widestBranch, w);
    }
    s.branches = !branches.empty();
    s.smallRings = !smallRings(rings, branches).empty();
  }
  const std::vector<RingPair> pairs = ringPairs(path);
  if (!pairs.empty()) {
    double widest = 0;
    for (const RingPair& p : pairs) widest = std::max(widest, ringColumn(p, kProbeSpacingMm, {}).maxWidthMm);
    // Guards against pairing rings across more than the stroke itself. With a widest branch of 1
    // mm the limit is 2 mm (the +1 wins); with 5 mm it is 8 mm (the factor wins).
    const bool narrowEnough = !s.branches || widest <= std::max(1.6 * widestBranch, widestBranch + 1);
    s.rails = widest <= kMaxStyleWidthMm && narrowEnough;
  }
  if (!s.rails) {
    if (auto band = consistentBand(path)) {
      s.rails = band->widestRungMm <= kMaxStyleWidthMm;
    }
  }
  const std::vector<bool> holes = geometry::holeFlags(rings);
  geometry::Bounds box;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const double a = std::abs(geometry::signedArea(rings[i]));
    // Holes take area away yet still add to the perimeter below, so a ring counts as thin.
    s.area += holes[i] ? -a : a;
    s.perimeter += geometry::polylineLength(rings[i], true);
    for (Point p : rings[i]) {
      box.minX = std::min(box.minX, p.x);
      box.maxX = std::max(box.maxX, p.x);
      box.minY = std::min(box.minY, p.y);
      box.maxY = std::max(box.maxY, p.y);
    }
  }
  s.area = std::max(0.0, s.area);
  if (!rings.empty()) s.largerSide = std::max(box.maxX - box.minX, box.maxY - box.minY);
  return s;
}

std::string automaticStyle(const Shape& s) {
  if (s.rails) return "rails";
  if (!s.allClosed) return "contour";
  if (!(s.area > 0) || !(s.perimeter > 0)) return "contour";
  // For a long strip this nears twice its width: 20 x 2 mm gives 160 / 44, about 3.6, under the
  // limit of 12. A 20 mm square gives 20 and is too thick.
  const double thickness = 4 * s.area / s.perimeter;
  const double limit = std::min(kMaxStyleWidthMm, 0.6 * s.largerSide);
  if ((thickness <= limit && s.branches) || (!s.branches && s.smallRings)) return "centerline";
  return "contour";
}

}  // namespace

std::string resolveSatinStyle(const model::Path& path, const std::string& requested) {
  if (requested == "contour") return "contour";
  static geometry::SharedWeightedCache<std::string> cache(kCacheEntries, kCacheBytes);
  // The prefix keeps the two answers for one path apart, as a shape too thick for the automatic
  // centre line can still get it on request.
  std::string key = requested == "centerline" ? "c|" : "a|";
  geometry::appendPathBits(key, path);
  if (const std::string* hit = cache.find(key)) return *hit;
  const Shape shape = analyse(path);
  std::string style = automaticStyle(shape);
  // Rails win even over an explicit request; otherwise the thickness limit is ignored and a
  // skeleton or small ring suffices.
  if (requested == "centerline" && style != "rails") {
    style = shape.branches || shape.smallRings ? "centerline" : "contour";
  }
  cache.insert(key, style, style.size());
  return style;
}

}  // namespace engine::stitch::satin
