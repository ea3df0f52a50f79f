/*
 * Flattens paths into polygon regions, combines those, and rebuilds paths from the rings that
 * result. Flattening loses the curves, so the way back first tries to snap each ring to source
 * curves, then fits new ones or leaves corners. Booleans and knock-outs take that whole round
 * trip, while hole removal and splitting use the flattened rings just to decide and then copy the
 * original sub-paths. No state is kept between calls. An empty optional means that nothing
 * remains, which thinParts keeps apart from an error.
 */
#include "engine/geometry/region_path.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/buffer.h"
#include "engine/geometry/curve_snap.h"
#include "engine/geometry/fit_curve.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/segment_crossing.h"

namespace engine::geometry {

namespace {

model::Subpath cornerSubpath(const Ring& ring) {
  model::Subpath sub;
  sub.closed = true;
  for (const Point& p : ring) sub.anchors.push_back({p, std::nullopt, std::nullopt, false});
  return sub;
}

// Compares with the last point kept, not the last one read, so a run of tiny steps cannot vanish
// whole: of x = 0, 0.6e-7 and 1.2e-7 the middle one goes and the third stays. The end is then
// checked against the start, since the ring closes there.
Ring mergedRing(const Ring& ring) {
  Ring out;
  for (const Point& p : ring) {
    if (out.empty() || distance(out.back(), p) >= 1e-7) out.push_back(p);
  }
  while (out.size() > 1 && distance(out.back(), out.front()) < 1e-7) out.pop_back();
  return out;
}

Region unionOfRegions(const std::vector<Region>& regions) {
  auto u = chunkedUnion(regions);
  // A union that fails its area bounds twice is refused rather than kept as
  // overlapping polygons; the plain sweep union stands in for it here.
  if (u) return *u;
  Region acc;
  for (const Region& r : regions) acc = regionUnion(acc, r);
  return acc;
}

}  // namespace

Region pathRegion(const model::Path& path, double tolerance) { return regionFromRings(pathRings(path, tolerance)); }

std::optional<model::Path> regionToPath(const Region& region, const RegionToPathOptions& options) {
  model::Path path;
  for (const Ring& raw : regionRings(region)) {
    const Ring ring = mergedRing(raw);
    // Holes may run the other way round and have a negative area, hence the absolute value. This
    // test comes after merging, which can leave fewer than 3 points.
    if (ring.size() < 3 || std::fabs(signedArea(ring)) < options.minAreaMm2) continue;
    if (!options.preserve.empty()) {
      // A ring that does not follow the source curves closely enough falls through to smoothing or
      // corners, so one path can mix all three.
      if (auto snapped = snapRingToCurves(ring, options.preserve)) {
        path.subpaths.push_back(std::move(*snapped));
        continue;
      }
    }
    if (options.smooth) {
      path.subpaths.push_back(fitCurve(cleanRing(ring, 0.05), true, 0.1));
    } else {
      path.subpaths.push_back(cornerSubpath(ring));
    }
  }
  if (path.subpaths.empty()) return std::nullopt;
  return path;
}

std::optional<model::Path> pathBoolean(BooleanOp op, const std::vector<model::Path>& paths,
                                       const BooleanOptions& options) {
  RegionToPathOptions convert;
  convert.smooth = options.smooth;
  // An unset list means the input paths; a list that is set but empty turns curve snapping off.
  convert.preserve = options.preserve ? *options.preserve : paths;
  std::vector<Region> regions;
  for (const model::Path& p : paths) regions.push_back(pathRegion(p));
  if (regions.empty()) return std::nullopt;
  // A path without a ring (an open line of two points) is the empty set: it
  // empties an intersection, and as the first of a difference, and it leaves
  // unions, xors and the subtrahends of a difference as they are.
  const bool anyEmpty = std::any_of(regions.begin(), regions.end(), [](const Region& r) { return r.empty(); });
  // Both checks must come before the empty regions are filtered out. Otherwise a square
  // intersected with a line would be left as the only region and be returned whole.
  if (op == BooleanOp::Intersect && anyEmpty) return std::nullopt;
  if (op == BooleanOp::Difference && regions[0].empty()) return std::nullopt;
  std::vector<Region> nonEmpty;
  for (const Region& r : regions) {
    if (!r.empty()) nonEmpty.push_back(r);
  }
  if (nonEmpty.empty()) return std::nullopt;
  // A lone region needs no operation, but still goes through the conversion, so small rings are
  // dropped here too.
  if (nonEmpty.size() == 1) return regionToPath(nonEmpty[0], convert);
  Region result = nonEmpty[0];
  switch (op) {
    case BooleanOp::Union:
      result = unionOfRegions(nonEmpty);
      break;
    case BooleanOp::Intersect:
      for (std::size_t i = 1; i < nonEmpty.size(); ++i) result = regionIntersection(result, nonEmpty[i]);
      break;
    case BooleanOp::Exclude:
      for (std::size_t i = 1; i < nonEmpty.size(); ++i) result = regionXor(result, nonEmpty[i]);
      break;
    case BooleanOp::Difference:
      // The first region is known not to be empty here, so nonEmpty[0] is still the minuend. The
      // others are joined first and subtracted in one step.
      result = regionDifference(result, unionOfRegions({nonEmpty.begin() + 1, nonEmpty.end()}));
      break;
  }
  return regionToPath(result, convert);
}

std::vector<std::optional<model::Path>> knockoutPaths(const std::vector<model::Path>& paths) {
  std::vector<Region> regions;
  for (const model::Path& p : paths) regions.push_back(pathRegion(p));
  // One slot per input, so results stay aligned with the paths; a slot left unset means nothing is
  // visible of that path.
  std::vector<std::optional<model::Path>> out(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (regions[i].empty()) continue;
    std::vector<Region> later;
    for (std::size_t k = i + 1; k < paths.size(); ++k) {
      if (!regions[k].empty()) later.push_back(regions[k]);
    }
    const Region rest = later.empty() ? regions[i] : regionDifference(regions[i], unionOfRegions(later));
    if (rest.empty()) continue;
    // Returning the input itself spares an uncovered path the round trip, so its anchors stay
    // exactly as they were.
    if (regionArea(rest) >= regionArea(regions[i]) - 1e-6) {
      out[i] = paths[i];
      continue;
    }
    RegionToPathOptions convert;
    convert.smooth = true;
    // The remainder is bounded by its own outline and by those of the paths that cut it, so
    // earlier paths have no curves to offer.
    convert.preserve.assign(paths.begin() + static_cast<std::ptrdiff_t>(i), paths.end());
    out[i] = regionToPath(rest, convert);
  }
  return out;
}

RemovedHoles removeHoles(const model::Path& path) {
  const std::size_t n = path.subpaths.size();
  std::vector<Ring> rings(n);
  for (std::size_t i = 0; i < n; ++i) {
    Ring r = flattenSubpath(path.subpaths[i], 0.05);
    // Shorter rings stay empty, which means the sub-path is kept and also does not count as a
    // container of others.
    if (r.size() >= 3) rings[i] = std::move(r);
  }
  RemovedHoles out;
  for (std::size_t i = 0; i < n; ++i) {
    bool drop = false;
    if (!rings[i].empty()) {
      if (std::fabs(signedArea(rings[i])) < 0.3) drop = true;
      bool inside = false;
      for (std::size_t k = 0; k < n && !drop; ++k) {
        // Each ring around the first point flips the flag: a hole (1 ring) is dropped, an island
        // within it (2 rings) stays. Rings already dropped still count, so the outcome does not
        // depend on the order of the sub-paths.
        if (k != i && !rings[k].empty() && pointInRing(rings[i].front(), rings[k])) inside = !inside;
      }
      drop = drop || inside;
    }
    if (drop) {
      ++out.removed;
    } else {
      out.path.subpaths.push_back(path.subpaths[i]);
    }
  }
  if (out.removed == 0) out.path = path;
  return out;
}

std::vector<model::Path> splitIntoParts(const model::Path& path) {
  const std::size_t n = path.subpaths.size();
  if (n < 2 ||
      std::any_of(path.subpaths.begin(), path.subpaths.end(), [](const model::Subpath& s) { return !s.closed; })) {
    return {path};
  }
  Rings rings;
  for (const model::Subpath& s : path.subpaths) rings.push_back(flattenSubpath(s, 0.2));
  if (std::any_of(rings.begin(), rings.end(), [](const Ring& r) { return r.size() < 3; })) return {path};
  std::vector<bool> outer(n, false);
  std::size_t outerCount = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t depth = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (k != i && pointInRing(rings[i].front(), rings[k])) ++depth;
    }
    // Even depth is an outline, odd a hole. An island inside a hole has depth 2 and becomes a part
    // of its own.
    outer[i] = depth % 2 == 0;
    outerCount += outer[i];
  }
  if (outerCount < 2) return {path};
  // No two rings may cross; a search past its budget gives up and keeps the path whole.
  std::size_t tests = 0;
  std::vector<Bounds> boxes;
  for (const Ring& r : rings) boxes.push_back(pointsBounds(r));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = i + 1; k < n; ++k) {
      // Rings with separate boxes cannot cross, so they use none of the test budget.
      if (!boxes[i].overlaps(boxes[k])) continue;
      const Ring& a = rings[i];
      const Ring& b = rings[k];
      for (std::size_t p = 0; p < a.size(); ++p) {
        for (std::size_t q = 0; q < b.size(); ++q) {
          // The budget is shared by all pairs: two overlapping rings of 800 points would need
          // 640,000 tests and stop here.
          if (++tests > 500000) return {path};
          if (segmentsCross(a[p], a[(p + 1) % a.size()], b[q], b[(q + 1) % b.size()])) return {path};
        }
      }
    }
  }
  std::vector<model::Path> parts;
  std::vector<std::size_t> partOf(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (!outer[i]) continue;
    partOf[i] = parts.size();
    parts.push_back({{path.subpaths[i]}});
  }
  for (std::size_t h = 0; h < n; ++h) {
    if (outer[h]) continue;
    std::size_t best = n;
    double bestArea = INFINITY;
    for (std::size_t i = 0; i < n; ++i) {
      if (!outer[i] || !pointInRing(rings[h].front(), rings[i])) continue;
      const double area = std::fabs(signedArea(rings[i]));
      // The smallest outline around the hole wins, so a hole in an island goes to the island and
      // not to the larger shape around both.
      if (area < bestArea) best = i, bestArea = area;
    }
    // A hole whose first point is in no outline goes to the first one. At least two exist here, so
    // the search always finds one.
    if (best == n) best = static_cast<std::size_t>(std::find(outer.begin(), outer.end(), true) - outer.begin());
    parts[partOf[best]].subpaths.push_back(path.subpaths[h]);
  }
  return parts;
}

model::Path smoothOutline(const model::Path& path, double tolerance) {
  model::Path out;
  for (const model::Subpath& sub : path.subpaths) {
    const auto pts = flattenSubpath(sub, 0.05);
    if (pts.size() < 3) {
      out.subpaths.push_back(sub);
      continue;
    }
    // The step is a quarter of the tolerance but at least 0.05: a tolerance of 1 gives 0.25, and
    // 0.1 gives 0.05.
    auto even = resample(pts, std::max(0.05, tolerance / 4), sub.closed);
    if (sub.closed && even.size() > 1) even.pop_back();
    const auto simple = sub.closed ? simplifyRing(even, 3 * tolerance) : simplify(even, 3 * tolerance);
    out.subpaths.push_back(fitCurve(simple, sub.closed, tolerance));
  }
  return out;
}

Result<std::optional<ThinParts>> thinParts(const model::Path& path, const std::vector<model::Path>& others,
                                           const std::vector<double>& widths) {
  const Region region = pathRegion(path);
  std::vector<Region> covers;
  for (std::size_t i = 0; i < others.size(); ++i) {
    // Paths without a width of their own are eroded by 0.
    auto eroded = erodeRegion(pathRegion(others[i]), i < widths.size() ? widths[i] : 0);
    if (!eroded) return eroded.error();
    if (!eroded->empty()) covers.push_back(std::move(*eroded));
  }
  if (covers.empty()) return std::optional<ThinParts>{};
  auto cover = chunkedUnion(covers);
  // Here a failed union is passed on as an error, without the fallback of unionOfRegions.
  if (!cover) return cover.error();
  Region thin = regionIntersection(region, *cover);
  if (regionArea(thin) < 1) return std::optional<ThinParts>{};
  return std::optional<ThinParts>{ThinParts{std::move(thin), regionDifference(region, *cover)}};
}

}  // namespace engine::geometry
