// libFuzzer target: the fill generator on arbitrary outlines and parameters.
// Bytes: pattern, angle, spacing, stitch length, pull compensation, flags
// (edge contour, split, start, end, then the underlay kind in the high
// bits), bends (fan density in the low 2 bits, then angle lines through the
// first four points, a guide through the first five, rows across it, a
// gradient's part 1 or 2, reversed), then
// points as signed byte pairs in 0.5 mm (0x80 starts a new sub-path).
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/stitch/fill/fill.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine;
  static const char* const patterns[] = {"standard", "brick",      "diagonal", "random",  "lanes",   "wave",
                                         "tile",     "crosshatch", "satin",    "contour", "meander", "chevron"};
  static const char* const underlays[] = {"none", "centerWalk", "edgeRun", "zigzag", "centerZigzag", "grid"};
  static const char* const densities[] = {"", "off", "normal", "strong"};
  if (size < 7) return 0;
  stitch::fill::FillParams p;
  p.pattern = patterns[data[0] % 12];
  p.angleDeg = data[1] * (360.0 / 256);
  p.spacingMm = std::max(0.05, data[2] / 64.0);
  p.maxStitchLenMm = std::max(0.3, data[3] / 16.0);
  p.pullCompMm = data[4] / 64.0;
  p.edgeContour = (data[5] & 1) != 0;
  p.satinSplitMm = (data[5] & 2) != 0 ? 3 : 0;
  p.underlay = underlays[(data[5] >> 4) % 6];
  model::Path path;
  path.subpaths.push_back({{}, true});
  p.fanDensity = densities[data[6] & 3];
  std::vector<geometry::Point> points;
  for (std::size_t i = 7; i + 1 < size && i < 7 + 2 * 256; i += 2) {
    if (data[i] == 0x80) {
      path.subpaths.push_back({{}, true});
      continue;
    }
    const double x = static_cast<std::int8_t>(data[i]) * 0.5, y = static_cast<std::int8_t>(data[i + 1]) * 0.5;
    path.subpaths.back().anchors.push_back({{x, y}, std::nullopt, std::nullopt, false});
    points.push_back({x, y});
  }
  if ((data[6] & 4) && points.size() >= 4) p.fillAngleLines = {{points[0], points[1]}, {points[2], points[3]}};
  if (data[6] & 8)
    p.guideCurve.assign(points.begin(),
                        points.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(5, points.size())));
  p.guideAcross = (data[6] & 16) != 0;
  p.hasGradient = (data[6] & 32) != 0;
  p.gradient.colorId = "b";
  p.gradient.position = data[1] / 255.0;
  p.gradient.width = data[2] / 255.0;
  p.gradient.part = (data[6] & 64) != 0 ? 2 : 1;
  p.gradient.reversed = (data[6] & 128) != 0;
  stitch::fill::FillContext ctx;
  if (data[5] & 4) ctx.startNear = geometry::Point{0, 0};
  if (data[5] & 8) ctx.endNear = geometry::Point{10, 10};
  auto runs = stitch::fill::generateFill(path, p, ctx);
  if (!runs) std::abort();
  for (const auto& run : *runs) {
    for (const auto& q : run) {
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) std::abort();
    }
  }
  return 0;
}
