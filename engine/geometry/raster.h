// Rings on a pixel grid: an even-odd mask and its distance field, the base
// of the skeleton and other raster analyses.
//
//   Raster r = rasterize(rings, 4);   // 4 pixels per mm (fewer for large shapes)
//   auto field = distanceField(rings, 4);
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/geometry/point.h"

namespace engine::geometry {

struct Raster {
  int w = 0;
  int h = 0;
  std::vector<std::uint8_t> mask;  // row by row, 1 inside
  double cx0 = 0;                  // centre of pixel (0, 0)
  double cy0 = 0;
  double pxPerMm = 1;

  bool inside(int i, int j) const { return i >= 0 && j >= 0 && i < w && j < h && mask[j * w + i] != 0; }
  Point centre(int i, int j) const { return {cx0 + i / pxPerMm, cy0 + j / pxPerMm}; }
};

// The scale is lowered so that the larger side fits 2048 - 5 pixels; a
// 2-pixel margin surrounds the shape; a pixel is set when its centre lies
// inside (even-odd, as pointInRings).
Raster rasterize(const Rings& rings, double pxPerMm);

struct DistanceField {
  Raster raster;
  std::vector<double> distance;  // in pixels, 0 outside
};

// Two-pass chamfer distance (steps 1 and sqrt 2) of every inside pixel to
// the outside; nothing when no pixel is inside.
std::optional<DistanceField> distanceField(const Rings& rings, double pxPerMm);
DistanceField distanceFieldOf(Raster raster);
// The same into `out`, whose memory is reused.
void distanceFieldInto(Raster raster, DistanceField& out);

}  // namespace engine::geometry
