/*
 * Turns a path into cut-line outlines at a set distance around its shapes. prepare splits the
 * flattened path into rings without holes and open lines; contourPath grows and unites them,
 * closes the result to round inner corners, and hands each outline, resampled and simplified, to
 * anchorsOf, which fits the handles. Having nothing to draw is a successful empty result, distinct
 * from a failed union.
 */
#include "engine/geometry/contour.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/buffer.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"

namespace engine::geometry {

namespace {

constexpr double kFlattenMm = 0.1;
constexpr double kDuplicateMm = 1e-6;
constexpr double kSourceSimplifyMm = 0.05;
constexpr double kResampleMm = 0.1;
constexpr double kOutlineSimplifyMm = 0.08;
constexpr double kMinAreaMm2 = 5;
constexpr double kCornerTurnDeg = 35;
constexpr double kShortEdgeMm = 1e-9;

struct Sources {
  Rings rings;
  std::vector<Line> lines;
};

Sources prepare(const model::Path& path) {
  Sources s;
  for (const Polyline& p : pathPolylines(path, kFlattenMm)) {
    Ring points = dedupeRing(p.points, kDuplicateMm);
    if (p.closed && points.size() >= 3) s.rings.push_back(std::move(points));
    else if (!p.closed) s.lines.push_back(p.points);
  }
  // The flags match s.rings by index, so they are taken while the list is still whole and its
  // rings are not yet simplified.
  const auto holes = holeFlags(s.rings);
  Rings outlines;
  for (std::size_t i = 0; i < s.rings.size(); ++i) {
    if (!holes[i]) outlines.push_back(simplifyRing(s.rings[i], kSourceSimplifyMm));
  }
  s.rings = std::move(outlines);
  return s;
}

// The outline's points as anchors: sharp turns and points beside a vanishing
// edge stay corners, the rest get handles along the chord of their neighbours.
model::Subpath anchorsOf(const Ring& ring) {
  model::Subpath sub;
  sub.closed = true;
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point prev = ring[(i + n - 1) % n], p = ring[i], next = ring[(i + 1) % n];
    const double in = distance(prev, p), out = distance(p, next);
    model::Anchor a{p, std::nullopt, std::nullopt, false};
    if (in >= kShortEdgeMm && out >= kShortEdgeMm && turnDegrees(p - prev, next - p) <= kCornerTurnDeg) {
      const double chord = distance(prev, next);
      const Point dir = normalized(next - prev);
      // Each handle takes a third of its own edge: with neighbours at (0, 0) and (6, 0) around (3,
      // 0), they land at (2, 0) and (4, 0).
      a.hIn = p - dir * std::min(0.5 * chord, in / 3);
      a.hOut = p + dir * std::min(0.5 * chord, out / 3);
      a.smooth = true;
    }
    sub.anchors.push_back(a);
  }
  return sub;
}

}  // namespace

Result<std::optional<model::Path>> contourPath(const model::Path& source, const ContourParams& params) {
  const Sources sources = prepare(source);
  const double d = params.distanceMm;
  // Written as !(d > 0) so that a NaN distance ends here too, along with zero and negative ones.
  if (!(d > 0) || (sources.rings.empty() && sources.lines.empty())) return std::optional<model::Path>{};
  auto grown = bufferShapes(sources.rings, sources.lines, d, !params.finalQuality);
  if (!grown) return grown.error();
  Region outline = std::move(*grown);
  // Smoothing 4 at a distance of 4 mm gives 1.6 mm; the clamp keeps the radius from exceeding the
  // distance.
  const double r = std::clamp(params.smoothing, 0.0, 10.0) / 10 * d;
  if (r > 0.01) {
    auto rounded = closeRegion(outline, r);
    if (!rounded) return rounded.error();
    if (!rounded->empty()) outline = std::move(*rounded);
  }
  model::Path result;
  // Only outlines: a cut line goes around the whole patch, never inside it.
  for (const RegionPolygon& polygon : outline) {
    // Coincident points left in could reach anchorsOf as zero-length edges, whose ends it keeps as
    // corners.
    Ring ring = dedupeRing(resample(polygon.outline, kResampleMm, true), kDuplicateMm);
    ring = simplifyRing(ring, kOutlineSimplifyMm);
    // The area's sign depends on the ring's direction, so only its size is compared.
    if (ring.size() < 3 || std::fabs(signedArea(ring)) < kMinAreaMm2) continue;
    result.subpaths.push_back(anchorsOf(ring));
  }
  if (result.subpaths.empty()) return std::optional<model::Path>{};
  return std::optional<model::Path>{std::move(result)};
}

}  // namespace engine::geometry
