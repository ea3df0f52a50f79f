// What both tracers take: RGBA pixels at the working resolution and the
// image dialog's options (already mapped from its sliders).
//
//   RgbaImage img{w, h, bytes};
//   TraceOptions o;  o.pxPerMm = 10;  o.colorCount = 8;
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/result.h"

namespace engine::trace {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> data;  // row by row, 4 bytes per pixel

  std::size_t pixels() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
  // Whether the sizes are positive and the data holds exactly 4 bytes per pixel.
  bool fits() const { return width > 0 && height > 0 && data.size() == pixels() * 4; }
};

struct TraceOptions {
  double pxPerMm = 10;
  double colorCount = 6;                 // regions: 2..16
  std::optional<double> lineColorCount;  // centre lines: nothing means automatic
  double colorTolerance = 10;            // CIELAB distance below which colours merge
  double minRegionAreaMm2 = 1;
  double simplifyTolMm = 0.1;
  double smoothing = 0.15;  // 0..0.3
  double lineCleanup = 0;   // 0..1
  double closeStrokes = 0;  // 0..4, radius in pixels
  bool lineArt = false;
  double lineArtBias = 0;  // -80..80
};

// The options of the page's tracer request: {pxPerMm, colorCount,
// lineColorCount ("auto" or a number), colorTolerance, minRegionAreaMm2,
// simplifyTolMm, smoothing, lineCleanup, closeStrokes, lineArt,
// lineArtBias}; absent ones keep their defaults. Fails with "image.invalid"
// for a value of the wrong type or not finite.
Result<TraceOptions> traceOptionsFromJson(const nlohmann::json& j);

// "image.complexityLimit" with the detail "image-complexity-limit: {what}",
// for a picture whose tracing would pass a budget.
Error complexityLimit(const char* what);

}  // namespace engine::trace
