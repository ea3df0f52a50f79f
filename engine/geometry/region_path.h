// Between paths and regions: a path's even-odd region, a region back as a
// path (straight, smoothed, or with the source paths' curves restored), and
// the path operations built on that: booleans, knock-outs, hole removal,
// splitting into parts, smoothing and thin parts.
//
//   auto cut = pathBoolean(BooleanOp::Difference, {shape, hole}, {});
//   auto outline = regionToPath(region, {.smooth = true});
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/region.h"
#include "engine/model/path.h"

namespace engine::geometry {

enum class BooleanOp { Union, Intersect, Exclude, Difference };

// The xor of the path's flattened rings of at least 3 points.
Region pathRegion(const model::Path& path, double tolerance = 0.1);

struct RegionToPathOptions {
  // Source paths whose curves rings get back where they follow them.
  std::vector<model::Path> preserve;
  bool smooth = false;
  double minAreaMm2 = 0.05;
};

// Points closer than 1e-7 merged, rings of fewer than 3 points or of
// |area| below minAreaMm2 dropped. With preserve each ring is first snapped
// to the source curves (kept only when no point of the result lies farther
// than 0.15 mm from the ring); else, with smooth, it is cleaned at 0.05 mm
// and fitted (closed, tolerance 0.1); otherwise every point becomes a
// corner. Nothing when no ring remains.
std::optional<model::Path> regionToPath(const Region& region, const RegionToPathOptions& options = {});

struct BooleanOptions {
  bool smooth = false;
  std::optional<std::vector<model::Path>> preserve;  // default: the input paths
};

// Union of all, intersection of all, xor of all, or the first minus all the
// others, of the paths' regions. A path without a ring is an empty region:
// an intersection with one, or a difference whose first region is empty,
// gives nothing; elsewhere it changes nothing.
std::optional<model::Path> pathBoolean(BooleanOp op, const std::vector<model::Path>& paths,
                                       const BooleanOptions& options = {});

// For each path in order, its region minus the regions of all later paths:
// nothing when it has none or nothing remains; the same path when its area
// did not shrink (within 1e-6 mm²); else the remainder, smoothed, keeping
// the curves of itself and of the later paths.
std::vector<std::optional<model::Path>> knockoutPaths(const std::vector<model::Path>& paths);

struct RemovedHoles {
  model::Path path;
  std::size_t removed = 0;
};
// Drops sub-paths whose ring (flattened at 0.05 mm, at least 3 points) has
// an area below 0.3 mm² or whose first point lies inside an odd number of
// the other rings.
RemovedHoles removeHoles(const model::Path& path);

// A path of at least 2 closed sub-paths with at least 2 outer rings (inside
// an even number of others) and no crossing rings becomes one path per
// outer ring with its holes; anything else stays whole.
std::vector<model::Path> splitIntoParts(const model::Path& path);

// Each sub-path of at least 3 flattened points resampled at
// max(0.05, tolerance / 4), simplified with 3 x tolerance and refitted.
model::Path smoothOutline(const model::Path& path, double tolerance);

struct ThinParts {
  Region thin;
  Region rest;
};
// The part of the path's region inside the union of the other paths'
// regions each eroded by its width, and the rest; nothing when that part is
// smaller than 1 mm².
Result<std::optional<ThinParts>> thinParts(const model::Path& path, const std::vector<model::Path>& others,
                                           const std::vector<double>& widths);

}  // namespace engine::geometry
