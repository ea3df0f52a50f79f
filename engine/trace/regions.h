// Colour-region tracing: a picture reduced to a few colours, one closed
// path per connected area of a colour (with its holes), in millimetres.
// Neighbouring regions share their borders point for point, so that the
// fills made from them meet without gaps.
//
//   Result<RegionTrace> t = traceRegions(image, options);
//   for (const TracedRegion& r : t->regions) addFill(r.path, r.colorHex);   // largest first
#pragma once

#include <string>
#include <vector>

#include "engine/model/path.h"
#include "engine/trace/trace_input.h"

namespace engine::trace {

struct TracedRegion {
  std::string colorHex;
  double areaMm2 = 0;
  model::Path path;  // the outline first, then the holes
};

struct RegionTrace {
  std::vector<std::string> paletteHex;
  std::vector<TracedRegion> regions;  // by area, largest first
  std::vector<int> labels;            // per pixel its colour in paletteHex, -1 for none
};

// Budgets: past one the trace fails with "image.complexityLimit".
inline constexpr std::size_t kMaxComponents = 100000;
inline constexpr std::size_t kMaxComponentSegments = 250000;
inline constexpr std::size_t kMaxRingPoints = 300000;

// Fails with "image.invalid" when the data does not hold width x height RGBA
// pixels. A picture of zero size or pxPerMm not positive traces to nothing.
Result<RegionTrace> traceRegions(const RgbaImage& image, const TraceOptions& options);

// The colour labels of a picture: one cluster index per pixel, -1 for
// transparent or excluded pixels, and each cluster's colour.
struct ColorLabels {
  std::vector<int> labels;
  std::vector<std::uint32_t> paletteRgb;  // 0xRRGGBB per cluster
};

// k-means in CIELAB over the pixels whose alpha is at least 128 (seeded by
// k-means++ with Mulberry32, at most 20 rounds), then clusters closer than
// the tolerance merged. k = max(1, min(16, round(colorCount), pixels)).
ColorLabels clusterColors(const RgbaImage& image, double colorCount, double tolerance);

}  // namespace engine::trace
