/*
 * Builds fixed shapes from formulas and runs the fill generator, or in one case the skeleton, on
 * them. Each case keeps its shape in a function-local static, so only the first call pays for
 * building it, and hands a count taken from the result to bench::keep. The cases that clear the
 * shared caches do so on every call, so that a repeat does not start from what the previous one
 * stored.
 */
#include "engine/stitch/fill/fill_benchmarks.h"

#include "engine/bench/bench_corpus.h"
#include "engine/geometry/affine.h"
#include "engine/geometry/buffer.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/skeleton.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/stitch/fill/fill.h"

namespace engine::stitch::fill::benchmarks {

namespace {

model::Subpath closedPolygon(const geometry::Ring& ring) {
  model::Subpath sub;
  sub.closed = true;
  for (const auto& p : ring) sub.anchors.push_back({p, std::nullopt, std::nullopt, false});
  return sub;
}

void benchFill(const model::Path& path) { bench::keep(static_cast<double>(fillStitches(path))); }

FillParams squareParams() {
  FillParams p;
  p.spacingMm = 0.4;
  p.maxStitchLenMm = 4;
  p.pullCompMm = 0.2;
  return p;
}

// Shared by the square cases, which differ only in the parameters they pass; the count is of
// needle points over all runs.
void benchSquare(const FillParams& p) {
  static const model::Path path = squarePath();
  const auto runs = generateFill(path, p);
  std::size_t n = 0;
  for (const auto& run : runs.value()) n += run.size();
  bench::keep(static_cast<double>(n));
}

}  // namespace

model::Path squarePath() { return {{closedPolygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}})}}; }

model::Path discWithHolesPath() {
  model::Path path{{closedPolygon(geometry::circleRing({100, 100}, 100, 360))}};
  for (int k = 0; k < 12; ++k) {
    const double a = 2 * geometry::kPi * k / 12;
    // Holes sit 30 degrees apart, alternately 60 and 35 mm from the centre. Neighbours are about
    // 34.5 mm apart and inner ones 35 mm, so holes of radius 9 never touch, and the outer ones
    // reach 69 mm, well inside the 100 mm disc.
    const double r = k % 2 == 0 ? 60 : 35;
    path.subpaths.push_back(closedPolygon(geometry::circleRing({100 + r * num::cos(a), 100 + r * num::sin(a)}, 9, 72)));
  }
  return path;
}

model::Path tracedLogoPath() {
  geometry::Ring ring;
  for (int i = 0; i < 5000; ++i) {
    const double t = 2 * geometry::kPi * i / 5000;
    // The whole-number frequencies make the outline meet itself at t = 2 pi without a step. The
    // radius stays within 50 ± 12.4 mm, and the finest ripple still gets about 24 vertices per
    // wave.
    const double r = 50 + 9 * num::sin(7 * t) + 3 * num::sin(31 * t) + 0.4 * num::sin(211 * t);
    ring.push_back({60 + r * num::cos(t), 60 + r * num::sin(t)});
  }
  return {{closedPolygon(ring)}};
}

model::Path spikedStarPath() {
  geometry::Ring ring;
  for (int i = 0; i < 5000; ++i) {
    const double t = 2 * geometry::kPi * i / 5000;
    // The vertex count must stay even, or two equal radii would meet where the ring closes. Tips
    // lie about 2 pi * 90 / 2500 = 0.23 mm apart, less than the 0.4 mm row spacing.
    const double r = i % 2 == 0 ? 90 : 60;
    ring.push_back({100 + r * num::cos(t), 100 + r * num::sin(t)});
  }
  return {{closedPolygon(ring)}};
}

std::size_t fillStitches(const model::Path& path) {
  FillParams p;
  p.angleDeg = 45;
  p.spacingMm = 0.4;
  p.maxStitchLenMm = 4;
  p.pullCompMm = 0.2;
  const auto runs = generateFill(path, p);
  std::size_t n = 0;
  for (const auto& run : runs.value()) n += run.size();
  return n;
}

void fillSquare() {
  static const model::Path path = squarePath();
  benchFill(path);
}

void fillDiscWithHoles() {
  static const model::Path path = discWithHolesPath();
  benchFill(path);
}

void fillTracedLogo() {
  static const model::Path path = tracedLogoPath();
  benchFill(path);
}

void fillSpikedStar() {
  static const model::Path path = spikedStarPath();
  FillParams p;
  p.spacingMm = 0.4;
  p.maxStitchLenMm = 3;
  const auto runs = generateFill(path, p);
  // Keeps the number of runs, not of needle points as the other fills do.
  bench::keep(static_cast<double>(runs.value().size()));
}

void contourDiscWithHoles() {
  static const model::Path path = discWithHolesPath();
  FillParams p;
  p.pattern = "contour";
  p.spacingMm = 0.4;
  p.maxStitchLenMm = 4;
  const auto runs = generateFill(path, p);
  std::size_t n = 0;
  for (const auto& run : runs.value()) n += run.size();
  bench::keep(static_cast<double>(n));
}

void fanSquare() {
  FillParams p = squareParams();
  p.fillAngleLines = {{{10, 10}, {90, 90}}, {{10, 90}, {90, 10}}};
  p.fanDensity = "normal";
  benchSquare(p);
}

void guideAlongSquare() {
  FillParams p = squareParams();
  // The guide bends twice. Its length is about 128.7 mm, so the stretch from 45 to 55 % (57.9 to
  // 70.8 mm) falls on the middle segment, and guideDirection gives -45 degrees.
  p.guideCurve = {{0, 50}, {30, 30}, {70, 70}, {100, 50}};
  // From empty caches: the rows along a guide are kept once computed.
  geometry::clearSharedCaches();
  benchSquare(p);
}

void meanderSquare() {
  FillParams p = squareParams();
  p.pattern = "meander";
  benchSquare(p);
}

void chevronSquare() {
  FillParams p = squareParams();
  p.pattern = "chevron";
  benchSquare(p);
}

void gradientPairSquare() {
  FillParams p = squareParams();
  p.angleDeg = 45;
  p.hasGradient = true;
  p.gradient.colorId = "b";
  p.gradient.width = 0.4;
  // One call fills the square twice, so the measured work is that of both parts together.
  for (const int part : {1, 2}) {
    p.gradient.part = part;
    benchSquare(p);
  }
}

void underlaidDisc(const std::string& underlay) {
  static const model::Path path = discWithHolesPath();
  FillParams p = squareParams();
  p.angleDeg = 45;
  p.underlay = underlay;
  geometry::clearSharedCaches();
  const auto runs = generateFill(path, p);
  std::size_t n = 0;
  for (const auto& run : runs.value()) n += run.size();
  bench::keep(static_cast<double>(n));
}

void skeletonOfDisc(double pxPerMm) {
  static const geometry::Rings rings = geometry::pathRings(discWithHolesPath());
  // Comes after the rings are flattened, so nothing cached by that step is left for the skeleton
  // to reuse.
  geometry::clearSharedCaches();
  geometry::SkeletonOptions options;
  options.pxPerMm = pxPerMm;
  bench::keep(static_cast<double>(geometry::skeleton(rings, options).size()));
}

}  // namespace engine::stitch::fill::benchmarks
