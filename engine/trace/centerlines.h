// Centre-line tracing: the line colours of a drawing and the centre line of
// every stroke as an open or closed path in millimetres, for running-stitch
// or redwork objects.
//
//   Result<CenterlineTrace> t = traceCenterlines(image, options);
//   for (const TracedLine& l : t->lines) addRunning(l.path, l.colorHex);
//
// Per colour the ink is thinned to a one-pixel skeleton (Zhang-Suen) whose
// graph of ends, junctions and branches gives one line per branch; with
// clean-up, faint spurs go; with smoothing, points are centred on the ink
// to a fraction of a pixel and each branch is fitted with cubic curves that
// must stay close to the ink.
#pragma once

#include <string>
#include <vector>

#include "engine/model/path.h"
#include "engine/trace/trace_input.h"

namespace engine::trace {

struct TracedLine {
  std::string colorHex;
  std::size_t color = 0;  // into paletteHex
  model::Subpath path;
};

struct CenterlineTrace {
  std::vector<std::string> paletteHex;  // only colours with lines
  std::vector<TracedLine> lines;
  bool detectedLineArt = false;
};

// Budgets: past the branch pixels the trace fails with "image.complexityLimit";
// past the others it degrades to straight polylines.
inline constexpr std::size_t kMaxBranchPixels = 300000;
inline constexpr std::size_t kMaxCentringPixels = 200000;
inline constexpr std::size_t kMaxSmoothedPoints = 200000;
inline constexpr std::size_t kMaxDistanceChecks = 2000000;

// Options used: pxPerMm, lineArtBias, lineColorCount, colorTolerance,
// lineCleanup, smoothing, simplifyTolMm. Fails with "image.invalid" when the
// data does not hold width x height RGBA pixels; a picture of zero size or
// pxPerMm not positive traces to nothing.
Result<CenterlineTrace> traceCenterlines(const RgbaImage& image, const TraceOptions& options);

}  // namespace engine::trace
