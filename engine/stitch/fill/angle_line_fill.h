// Fill rows bent by direction lines drawn over the shape: between two lines
// the rows turn smoothly from one direction to the other, where two lines
// meet near the shape the rows fan out from their meeting point (thinned
// towards it), and beside a single line they run parallel to it. The shape
// is cut into compartments by the lines; each row system owns the pixels it
// sews, and no other system's rows enter them.
//
//   std::vector<Line> runs = angleLineFill(rings, lines, {.spacing = 0.4, .stitchLen = 3, .fanDensity = "normal"});
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/stitch/fill/fill_params.h"
#include "engine/stitch/rows.h"

namespace engine::stitch::fill {

// The raster the compartments and the ownership of pixels are kept on.
inline constexpr double kAngleLinePxPerMm = 6;
inline constexpr int kMaxRowsPerSystem = 20000;
inline constexpr int kMaxFanLevels = 6;

// A row of a row system, on the line p + t dir.
struct LineRow {
  geometry::Point p;
  geometry::Point dir;
  int index = 0;
  int procKey = 0;  // sewing order: rows between and on the lines first
  int system = 0;
  bool onLine = false;  // the row of an angle line itself
  bool fan = false;
  geometry::Point pivot;
  double fanMinR = 0;  // a thinned fan row starts this far from the pivot
};

// A sewn row's needle points, for the gradient splitter.
struct CollectedRow {
  LineRow row;
  geometry::Line points;
};

struct AngleLineParams {
  double spacing = 0.4;
  double stitchLen = 3;
  OffsetRule offsetRule;
  double pullCompMm = 0;
  double pullCompPct = 0;
  double rowStitchLen = 0;         // the needle grid along rows; stitchLen when 0
  std::string fanDensity = "off";  // "off", "normal" or "strong"
  // With a collector every sewn row is also reported.
  std::function<void(CollectedRow)> rowCollector;
};

// The shape's runs (one line: rows parallel to it); nothing without lines
// or for an empty shape.
std::vector<geometry::Line> angleLineFill(const geometry::Rings& rings, const std::vector<AngleLine>& lines,
                                          const AngleLineParams& p);

}  // namespace engine::stitch::fill
